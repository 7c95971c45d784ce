# Writes the browser edition's page (cmake -P; see CMakeLists.txt beside this file).
foreach(v RES SETTINGS SCRIPTS SRC BIN STAGE PAGE PACKAGER)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "Page.cmake needs -D${v}=...")
  endif()
endforeach()
if(NOT EXISTS ${RES}/Level/Level1.json)
  message(FATAL_ERROR "no level resources in '${RES}': give LASTLINE_WEB_RESOURCES a native build's resources/ (scripts/web.sh does)")
endif()

# The first download: everything but the levels (fetched one by one) and the contact sheets.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/res ${STAGE}/settings)
file(COPY ${RES}/ DESTINATION ${STAGE}/res
  PATTERN "*.png" EXCLUDE PATTERN "*.stamp" EXCLUDE PATTERN "Level" EXCLUDE)
file(COPY ${RES}/UI ${RES}/Promotion DESTINATION ${STAGE}/res FILES_MATCHING PATTERN "*.png" PATTERN "_*" EXCLUDE)
file(COPY ${SETTINGS}/ DESTINATION ${STAGE}/settings)

file(MAKE_DIRECTORY ${PAGE}/res/Level ${PAGE}/scripts)
execute_process(COMMAND python3 ${PACKAGER} ${PAGE}/lastline.data --preload ${STAGE}@/
                        --js-output=${PAGE}/lastline-data.js
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE packager_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "file_packager failed (${rc}): ${packager_err}")
endif()
file(COPY ${BIN}/lastline.js ${BIN}/lastline.wasm DESTINATION ${PAGE})
file(COPY ${RES}/Level/ DESTINATION ${PAGE}/res/Level FILES_MATCHING PATTERN "Level*.png" PATTERN "Level*.json")
file(COPY ${SCRIPTS}/ DESTINATION ${PAGE}/scripts FILES_MATCHING PATTERN "*.script")
configure_file(${SRC}/page.js ${PAGE}/lastline-page.js COPYONLY)

# The loading bar's whole: what is fetched before the first frame.
file(SIZE ${PAGE}/lastline.wasm wasm_bytes)
file(SIZE ${PAGE}/lastline.data data_bytes)
math(EXPR LASTLINE_BYTES "${wasm_bytes} + ${data_bytes}")
configure_file(${SRC}/index.html ${PAGE}/index.html @ONLY)
