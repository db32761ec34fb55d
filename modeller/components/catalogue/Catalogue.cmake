# The sample catalogue, written at build time from the tables in this folder
# into the "standards" folder beside the program's folder, where the
# component engine looks for catalogue files.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(sample_catalogue_folder ${CMAKE_CURRENT_BINARY_DIR}/standards)
set(sample_catalogue_source ${CMAKE_CURRENT_LIST_DIR})
file(GLOB sample_catalogue_tables CONFIGURE_DEPENDS ${sample_catalogue_source}/*.csv)
add_custom_command(
  OUTPUT ${sample_catalogue_folder}/asme_sample.sq
  COMMAND ${CMAKE_COMMAND} -E make_directory ${sample_catalogue_folder}
  COMMAND Python3::Interpreter ${sample_catalogue_source}/make_catalogue.py
          ${sample_catalogue_folder}/asme_sample.sq
  DEPENDS ${sample_catalogue_source}/make_catalogue.py ${sample_catalogue_tables}
  COMMENT "Writing the sample catalogue"
  VERBATIM)
add_custom_target(sample_catalogue ALL DEPENDS ${sample_catalogue_folder}/asme_sample.sq)
