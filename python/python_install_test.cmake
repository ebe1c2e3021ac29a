# The python_install test: cmake --install into PREFIX, then the package
# from PREFIX with PYTHON (the interpreter it was built for): a design, and
# XCUSUMHK through the module file installed beside it.  PYTHON_ENVIRONMENT:
# what the sanitizer build preloads into the interpreter (CMakeLists.txt).
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/fresh_install.cmake)
set(script "import mobrelva; print(mobrelva.design(sides='two', mu1=1, arl0=370, arl1=12)); \
print(mobrelva.xcusumhk('O', 0, 1, 500, 10).h); print(mobrelva.__file__)")
execute_process(COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${PREFIX}/${PACKAGE_DIR} ${PYTHON_ENVIRONMENT} ${PYTHON} -c "${script}"
                WORKING_DIRECTORY ${PREFIX}
                RESULT_VARIABLE ran OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT ran EQUAL 0 OR NOT out MATCHES "2 schemes meet both requirements\n.*0\\.8746490629  2\\.879167375.*\n.*0\\.214709146  8\\.844186997"
   OR NOT out MATCHES "\n3\\.0559" OR NOT out MATCHES "${PREFIX}/${PACKAGE_DIR}/mobrelva/__init__.py")
  message(FATAL_ERROR "the installed package did not design the schemes (exit ${ran}):\n${out}${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
