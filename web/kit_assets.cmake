# The files of the terminal page every exercise's NAME.html loads: our own
# page script, style and icon, the page template and its generator, and
# xterm.js from npm at the version in package-lock.json, installed in the
# build tree. No install script runs: puppeteer never fetches a browser.
set(CONSOLE_WEB_SOURCE ${CMAKE_CURRENT_LIST_DIR})
find_program(CONSOLE_NPM npm NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CONSOLE_NPM_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/web_npm)
set(npm_installed ${CONSOLE_NPM_PREFIX}/node_modules/.package-lock.json)
file(MAKE_DIRECTORY ${CONSOLE_NPM_PREFIX})
# A teacher's project needs the terminal alone, not the browser driver of
# our tests.
set(npm_omit)
if(NOT console_exercises_IS_TOP_LEVEL)
  set(npm_omit --omit=dev)
endif()
add_custom_command(
  OUTPUT ${npm_installed}
  COMMAND ${CMAKE_COMMAND} -E copy ${CONSOLE_WEB_SOURCE}/package.json
    ${CONSOLE_WEB_SOURCE}/package-lock.json ${CONSOLE_NPM_PREFIX}
  COMMAND ${CONSOLE_NPM} ci ${npm_omit} --ignore-scripts --no-audit --no-fund --loglevel=error
  WORKING_DIRECTORY ${CONSOLE_NPM_PREFIX}
  DEPENDS ${CONSOLE_WEB_SOURCE}/package.json ${CONSOLE_WEB_SOURCE}/package-lock.json
  COMMENT "Installing the locked npm packages"
  VERBATIM)

set(assets ${CMAKE_CURRENT_BINARY_DIR}/web_assets)
set(xterm ${CONSOLE_NPM_PREFIX}/node_modules/@xterm/xterm)
set(asset_files)
foreach(file site/console_page.js site/console_page.css site/favicon.svg site/program.html.in
    tools/make_pages.cjs)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${assets}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${CONSOLE_WEB_SOURCE}/${file} ${assets}/${name}
    DEPENDS ${CONSOLE_WEB_SOURCE}/${file}
    VERBATIM)
  list(APPEND asset_files ${assets}/${name})
endforeach()
add_custom_command(
  OUTPUT ${assets}/xterm.js ${assets}/xterm.js.map ${assets}/xterm.css ${assets}/xterm-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${xterm}/lib/xterm.js ${xterm}/lib/xterm.js.map
    ${xterm}/css/xterm.css ${assets}
  COMMAND ${CMAKE_COMMAND} -E copy ${xterm}/LICENSE ${assets}/xterm-LICENSE.txt
  DEPENDS ${npm_installed}
  VERBATIM)
list(APPEND asset_files ${assets}/xterm.js ${assets}/xterm.js.map ${assets}/xterm.css
  ${assets}/xterm-LICENSE.txt)
add_custom_target(console_web_assets DEPENDS ${asset_files})
set_property(GLOBAL PROPERTY CONSOLE_EXERCISES_WEB_ASSETS ${assets})
set_property(GLOBAL PROPERTY CONSOLE_EXERCISES_WEB_ASSETS_TARGET console_web_assets)
