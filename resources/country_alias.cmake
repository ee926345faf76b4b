# countryalias.sqlite: written forms of countries with their two-letter code,
# from the same iso-codes data as countryiso.db plus our own list of variants.
# The generators are included in name order: these may come first.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ISO_CODES_JSON_DIR /usr/share/iso-codes/json CACHE PATH "iso-codes JSON data")
set(ISO_CODES_LOCALE_DIR /usr/share/locale CACHE PATH "iso-codes translations")
add_custom_command(
  OUTPUT ${SORVEX_RESOURCE_BUILD_DIR}/countryalias.sqlite
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SORVEX_RESOURCE_BUILD_DIR}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/make_country_alias_db.py
    ${ISO_CODES_JSON_DIR} ${ISO_CODES_LOCALE_DIR} ${CMAKE_CURRENT_LIST_DIR}/country_variants.tsv
    ${SORVEX_RESOURCE_BUILD_DIR}/countryalias.sqlite
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_country_alias_db.py ${CMAKE_CURRENT_LIST_DIR}/make_iso_db.py
    ${CMAKE_CURRENT_LIST_DIR}/country_variants.tsv ${ISO_CODES_JSON_DIR}/iso_3166-1.json
  COMMENT "Generating countryalias.sqlite"
  VERBATIM)
list(APPEND RESOURCE_OUTPUTS ${SORVEX_RESOURCE_BUILD_DIR}/countryalias.sqlite)
