# Copies each of FILES from TEMPLATE_DIR into DATA_DIR where DATA_DIR lacks it; a file that exists
# holds a user's data and is left as it is. The copy is made under another name and renamed, so an
# interrupted build leaves no half-copied file, and is readable by its owner only.
foreach(name IN LISTS FILES)
  set(target ${DATA_DIR}/${name})
  if(EXISTS ${target})
    continue()
  endif()
  set(part ${target}.part)
  file(COPY_FILE ${TEMPLATE_DIR}/${name} ${part})
  file(CHMOD ${part} PERMISSIONS OWNER_READ OWNER_WRITE)
  file(RENAME ${part} ${target})
  message(STATUS "Made ${target} from its template")
endforeach()
