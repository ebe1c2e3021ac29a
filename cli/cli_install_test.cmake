# The install_and_design test: cmake --install into PREFIX, then a design
# by PREFIX/BINDIR/mobrelva-host with the module it finds by itself.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/fresh_install.cmake)
execute_process(COMMAND ${PREFIX}/${BINDIR}/mobrelva-host design --sides one --mu0 0 --mu1 1 --arl0 500 --arl1 10
                WORKING_DIRECTORY ${PREFIX}
                RESULT_VARIABLE designed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT designed EQUAL 0 OR NOT out MATCHES "h = 3\\.0559")
  message(FATAL_ERROR "the installed host did not design the scheme (exit ${designed}):\n${out}${err}")
endif()
execute_process(COMMAND ${PREFIX}/${BINDIR}/mobrelva-host --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "module ${PREFIX}/[^:]*/mobrelva/mobrelva.so: release")
  message(FATAL_ERROR "the installed host did not load the installed module:\n${version}")
endif()
# The man page and the bash completion, generated from the commands'
# declarations, are installed where man and bash-completion look.
if(NOT EXISTS ${PREFIX}/${MANDIR}/man1/mobrelva-host.1)
  message(FATAL_ERROR "the man page is not installed in ${PREFIX}/${MANDIR}/man1")
endif()
set(completion ${PREFIX}/${DATAROOTDIR}/bash-completion/completions/mobrelva-host)
execute_process(COMMAND bash -c "source '${completion}' && complete -p mobrelva-host"
                RESULT_VARIABLE sourced OUTPUT_VARIABLE registered ERROR_VARIABLE err)
if(NOT sourced EQUAL 0 OR NOT registered MATCHES "-F _mobrelva_host mobrelva-host")
  message(FATAL_ERROR "the installed bash completion does not complete mobrelva-host (${sourced}):\n${registered}${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
