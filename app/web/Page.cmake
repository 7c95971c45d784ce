# Writes the browser edition's page (cmake -P; see CMakeLists.txt beside this file).
foreach(v RES SETTINGS SCRIPTS SRC BIN STAGE PAGE PACKAGER)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "Page.cmake needs -D${v}=...")
  endif()
endforeach()
if(NOT EXISTS ${RES}/Level/Level1.json)
  message(FATAL_ERROR "no level resources in '${RES}': give LASTLINE_WEB_RESOURCES a native build's resources/ (scripts/web.sh does)")
endif()

# What the page's own loading screen draws: plain files beside the page, fetched before anything
# else and handed to the game (lastline-page.js), so they are not in the data package.
set(loading_art Font/Comfortaa-Bold.ttf UI/bar_back.png UI/bar_fill.png)

# The first download: everything but the levels (fetched one by one), the contact sheets and
# the loading screen's art.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/res ${STAGE}/settings)
file(COPY ${RES}/ DESTINATION ${STAGE}/res
  PATTERN "*.png" EXCLUDE PATTERN "*.stamp" EXCLUDE PATTERN "Level" EXCLUDE)
file(COPY ${RES}/UI ${RES}/Promotion DESTINATION ${STAGE}/res FILES_MATCHING PATTERN "*.png" PATTERN "_*" EXCLUDE)
file(COPY ${SETTINGS}/ DESTINATION ${STAGE}/settings)
foreach(f ${loading_art})
  if(NOT EXISTS ${RES}/${f})
    message(FATAL_ERROR "the loading screen's ${RES}/${f} is missing")
  endif()
  get_filename_component(dir ${f} DIRECTORY)
  file(REMOVE ${STAGE}/res/${f})
  file(COPY ${RES}/${f} DESTINATION ${PAGE}/res/${dir} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

file(MAKE_DIRECTORY ${PAGE}/res/Level ${PAGE}/scripts)
execute_process(COMMAND python3 ${PACKAGER} ${PAGE}/lastline.data --preload ${STAGE}@/
                        --js-output=${PAGE}/lastline-data.js
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE packager_err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "file_packager failed (${rc}): ${packager_err}")
endif()
file(COPY ${BIN}/lastline.js ${BIN}/lastline.wasm ${BIN}/lastline-png.js ${BIN}/lastline-png.wasm DESTINATION ${PAGE})
file(COPY ${RES}/Level/ DESTINATION ${PAGE}/res/Level FILES_MATCHING PATTERN "Level*.png" PATTERN "Level*.json")
file(COPY ${SCRIPTS}/ DESTINATION ${PAGE}/scripts FILES_MATCHING PATTERN "*.script")
configure_file(${SRC}/page.js ${PAGE}/lastline-page.js COPYONLY)

# The loading bar's whole: what is fetched before the first frame.
file(SIZE ${PAGE}/lastline.wasm wasm_bytes)
file(SIZE ${PAGE}/lastline.data data_bytes)
math(EXPR LASTLINE_BYTES "${wasm_bytes} + ${data_bytes}")
# The loading screen's words, from the loading scene's settings (the page draws them first).
file(READ ${SETTINGS}/Loading.json loading_json)
set(LASTLINE_LOADING "{}")
foreach(key title subtitle)
  string(JSON text ERROR_VARIABLE err GET "${loading_json}" ${key})
  if(err)
    message(FATAL_ERROR "${SETTINGS}/Loading.json has no '${key}' text: ${err}")
  endif()
  string(JSON LASTLINE_LOADING SET "${LASTLINE_LOADING}" ${key} "\"${text}\"")
endforeach()
configure_file(${SRC}/index.html ${PAGE}/index.html @ONLY)
