# Copies the shipped language files into the program directory's lang folder.
file(GLOB languages "${SOURCE_DIR}/*.dat")
foreach(language IN LISTS languages)
    get_filename_component(name "${language}" NAME)
    configure_file("${language}" "${TARGET_DIR}/${name}" COPYONLY)
endforeach()
