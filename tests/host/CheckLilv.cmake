# lilv, the reference LV2 host library, must find the bundle by its URI, read its name and list all
# 349 parameters with their labels.
get_filename_component(BUNDLE_DIR "${BUNDLE}" DIRECTORY)
set(ENV{LV2_PATH} "${BUNDLE_DIR}")
execute_process(COMMAND "${LISTER}" "${URI}" OUTPUT_VARIABLE OUT ERROR_VARIABLE ERR RESULT_VARIABLE RC)
if(NOT RC EQUAL 0)
    message(FATAL_ERROR "lilv could not load the bundle (${RC}): ${ERR}")
endif()
foreach(expected "name: KELVO EQ\n" "param: Band 1 On\n" "param: Band 24 External SC\n" "param: Analyzer Tilt\n"
                 "param: Input Gain\n" "count: 349\n")
    string(FIND "${OUT}" "${expected}" POS)
    if(POS EQUAL -1)
        message(FATAL_ERROR "lilv output lacks '${expected}':\n${OUT}")
    endif()
endforeach()
