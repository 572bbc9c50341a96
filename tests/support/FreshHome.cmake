# Empties a test's home and makes the folders a desktop session has.
#   cmake -D HOME=<folder> -P FreshHome.cmake
if(NOT HOME)
  message(FATAL_ERROR "FreshHome.cmake needs -D HOME=<folder>")
endif()
file(REMOVE_RECURSE "${HOME}")
file(MAKE_DIRECTORY "${HOME}/.config" "${HOME}/.local/share" "${HOME}/.cache"
                    "${HOME}/.run" "${HOME}/Documents")
# Qt refuses a runtime folder that others may read.
file(CHMOD "${HOME}/.run" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
