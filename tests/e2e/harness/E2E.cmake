# e2e_session_test(NAME name COMMAND cmd [args...] [A11Y])
# Registers an end-to-end test (label "e2e") that runs COMMAND inside a private desktop session
# (tests/e2e/harness/with-session.sh). A11Y turns the accessibility bus's IsEnabled on first.
# The test sees E2E_TEXTWIN (the test text window) and E2E_BIN_DIR (build/bin).
function(e2e_session_test)
  cmake_parse_arguments(arg "A11Y" "NAME" "COMMAND" ${ARGN})
  add_test(NAME ${arg_NAME}
           COMMAND "${PROJECT_SOURCE_DIR}/tests/e2e/harness/with-session.sh" ${arg_COMMAND})
  set(environment "E2E_TEXTWIN=$<TARGET_FILE:e2e_textwin>" "E2E_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(arg_A11Y)
    list(APPEND environment "E2E_A11Y=1")
  endif()
  set_tests_properties(${arg_NAME} PROPERTIES LABELS "e2e" TIMEOUT 120
                                              ENVIRONMENT "${environment}")
endfunction()

# e2e_wayland_test(NAME name COMMAND cmd [args...] [ENV VAR=VALUE...] [SESSION sway|mutter|kde])
# Registers an end-to-end test (label "e2e") that runs COMMAND inside a private Wayland session:
# headless sway (with-wayland-session.sh, the default), headless mutter (the same script with
# E2E_COMPOSITOR=mutter, the route named "GNOME remote desktop") or headless KWin
# (with-kde-session.sh). The test sees E2E_TEXTWIN, E2E_BIN_DIR and the ENV given.
function(e2e_wayland_test)
  cmake_parse_arguments(arg "" "NAME;SESSION" "COMMAND;ENV" ${ARGN})
  set(harness with-wayland-session.sh)
  set(environment "E2E_TEXTWIN=$<TARGET_FILE:e2e_textwin>" "E2E_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  if(arg_SESSION STREQUAL "kde")
    set(harness with-kde-session.sh)
  elseif(arg_SESSION STREQUAL "mutter")
    list(APPEND environment "E2E_COMPOSITOR=mutter" "E2E_KEY_ROUTE=GNOME remote desktop")
  endif()
  add_test(NAME ${arg_NAME} COMMAND "${PROJECT_SOURCE_DIR}/tests/e2e/harness/${harness}" ${arg_COMMAND})
  list(APPEND environment ${arg_ENV})
  set_tests_properties(${arg_NAME} PROPERTIES LABELS "e2e" TIMEOUT 180 ENVIRONMENT "${environment}")
endfunction()
