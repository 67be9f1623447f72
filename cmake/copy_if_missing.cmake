# Copies SOURCE to TARGET only when TARGET does not exist: an existing file is the user's data.
if(NOT EXISTS "${TARGET}")
    configure_file("${SOURCE}" "${TARGET}" COPYONLY)
endif()
