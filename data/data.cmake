# The template competition file, built from the schema into the program
# directory (the build directory doubles as one) and installed beside the
# programs.
find_program(SQLITE3_PROGRAM sqlite3 REQUIRED)

set(VENTALO_SCHEMA ${CMAKE_CURRENT_SOURCE_DIR}/data/schema.sql)
set(VENTALO_TEMPLATE ${CMAKE_BINARY_DIR}/Data/Templates/Template.mdb)

add_custom_command(
  OUTPUT ${VENTALO_TEMPLATE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/Data/Templates
  COMMAND ${CMAKE_COMMAND} -E rm -f ${VENTALO_TEMPLATE}.new
  COMMAND ${SQLITE3_PROGRAM} -bail -init /dev/null ${VENTALO_TEMPLATE}.new ".read ${VENTALO_SCHEMA}"
  COMMAND ${CMAKE_COMMAND} -E rename ${VENTALO_TEMPLATE}.new ${VENTALO_TEMPLATE}
  DEPENDS ${VENTALO_SCHEMA}
  COMMENT "Building the template competition Data/Templates/Template.mdb"
  VERBATIM)
add_custom_target(ventalo_template ALL DEPENDS ${VENTALO_TEMPLATE})
add_dependencies(ventalo_core ventalo_template)

install(FILES ${VENTALO_TEMPLATE} DESTINATION bin/Data/Templates)
