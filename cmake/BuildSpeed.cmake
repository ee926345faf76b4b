# Compile time. Precompiled headers hold the heavy outside headers that most
# sources of a target include anyway (the standard library, GoogleTest, Qt);
# our own headers stay out, so a change to one of them does not rebuild a
# header. SORVEX_PCH=OFF builds without, e.g. to see that every file includes
# what it uses. A source that cannot take the header (none so far) is left
# out with set_source_files_properties(x.cpp PROPERTIES
# SKIP_PRECOMPILE_HEADERS ON). No unity builds: tried on the engine, they
# gained nothing over the precompiled headers, and batched files would share
# their private helper names.
option(SORVEX_PCH "Precompile the common outside headers" ON)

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
