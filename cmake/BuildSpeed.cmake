# Compile time. Precompiled headers hold the heavy outside headers that most
# sources of a target include anyway (the standard library, GoogleTest, Qt);
# our own headers stay out, so a change to one of them does not rebuild a
# header. SORVEX_PCH=OFF builds without, e.g. to see that every file includes
# what it uses. A source that cannot take the header (none so far) is left
# out with set_source_files_properties(x.cpp PROPERTIES
# SKIP_PRECOMPILE_HEADERS ON). No unity build of the engine: tried, it gained
# nothing over the precompiled headers. The test files are another matter
# (unoptimised, most of their time goes into instantiating the same test
# framework templates in every file): batched, they compile in a quarter of
# the time, so the test targets are unity builds (SORVEX_UNITY_TESTS=OFF
# compiles each file alone, e.g. to see that it includes what it uses).
option(SORVEX_PCH "Precompile the common outside headers" ON)
option(SORVEX_UNITY_TESTS "Compile the test files eight to a unit" ON)

set(SORVEX_PCH_STD
  <algorithm> <atomic> <cstdint> <cstring> <filesystem> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <string_view> <utility> <vector>)
set(SORVEX_PCH_QT
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHeaderView> <QLabel> <QLineEdit>
  <QMenu> <QMessageBox> <QPushButton> <QString> <QTimer> <QWidget>)

# sorvex_precompile(target header...): the headers as the target's PCH.
function(sorvex_precompile target)
  if(SORVEX_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# Linking: gold comes with binutils, so it is there wherever the compiler is,
# and links the large test programs in half the time of the default linker
# (the engine tests: 4.3 s against 9 s).
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" SORVEX_LINKER_GOLD)
if(SORVEX_LINKER_GOLD)
  add_link_options(-fuse-ld=gold)
endif()
