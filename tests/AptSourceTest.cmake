# The apt source of the package, for the web bases a build may be given:
#   cmake -DPACKAGING=<packaging folder> -P AptSourceTest.cmake
include(${PACKAGING}/AptSource.cmake)

function(expect_source base arch suite uri)
  quorrel_apt_source("${base}" "${arch}" "${suite}" text)
  string(REGEX MATCHALL "[^\n]+" lines "${text}")
  list(FILTER lines EXCLUDE REGEX "^#")
  set(wanted "Types: deb" "URIs: ${uri}" "Suites: ${suite}" "Components: main" "Architectures: ${arch}"
             "Signed-By: /usr/share/keyrings/quorrel-archive-keyring.gpg")
  if(NOT lines STREQUAL wanted)
    message(FATAL_ERROR "The source for \"${base}\" reads:\n${text}")
  endif()
endfunction()

expect_source("https://quorrel.app" amd64 bookworm "https://quorrel.app/apt/")
expect_source("https://quorrel.app/" amd64 trixie "https://quorrel.app/apt/")
expect_source("https://downloads.example.org:8443/family/quorrel" arm64 bookworm "https://downloads.example.org:8443/family/quorrel/apt/")

# No web base, no source.
quorrel_apt_source("" amd64 bookworm text)
if(NOT text STREQUAL "")
  message(FATAL_ERROR "A build without a web base got a source:\n${text}")
endif()

# What would not be a plain address stops the build; each is tried in a
# child cmake, since a refusal ends the script that meets it.
foreach(base "http://quorrel.app" "https://quorrel.app\nSigned-By: /tmp/k.gpg" "https://quorrel.app apt"
             "https://user@quorrel.app" "https://quorrel.app/a b" "file:///srv/apt" "https://"
             # Text before the address would go into the source as it stands.
             "x https://quorrel.app" "Signed-By: /tmp/k.gpg\nURIs: https://quorrel.app" " https://quorrel.app")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/apt_source_refusal.cmake
       "include(${PACKAGING}/AptSource.cmake)\nquorrel_apt_source([==[${base}]==] amd64 bookworm text)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/apt_source_refusal.cmake
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE said)
  if(code EQUAL 0 OR NOT said MATCHES "not a plain https address")
    message(FATAL_ERROR "The web base \"${base}\" was not refused: ${said}")
  endif()
endforeach()
# A suite that is not a release name stops the build too.
foreach(suite "" "stable\nSigned-By: /tmp/k.gpg" "trixie main" "../x")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/apt_source_refusal.cmake
       "include(${PACKAGING}/AptSource.cmake)\nquorrel_apt_source(https://quorrel.app amd64 [==[${suite}]==] text)\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -P ${CMAKE_CURRENT_BINARY_DIR}/apt_source_refusal.cmake
                  RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE said)
  if(code EQUAL 0 OR NOT said MATCHES "not a Debian release name")
    message(FATAL_ERROR "The suite \"${suite}\" was not refused: ${said}")
  endif()
endforeach()
message(STATUS "apt source: every web base and suite read as expected")
