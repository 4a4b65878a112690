# The apt source a package installs, so that apt keeps Quorrel current from
# the maker's site: <web base>/apt/, the suite of the Debian release the
# package was built for (bookworm, trixie), checked against the archive key
# shipped in the package.
#   quorrel_apt_source(<web base> <architecture> <suite> <out variable>)
# sets the variable to the deb822 text, or to "" when there is no web base.
# A web base that is not a plain https address stops the build: its text goes
# into a file apt reads, where a line break would add fields of its own.

set(QUORREL_ARCHIVE_KEYRING_PATH /usr/share/keyrings/quorrel-archive-keyring.gpg)

function(quorrel_apt_source base arch suite out)
  if(base STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT base MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~-]+)*/?$")
    message(FATAL_ERROR "The web base \"${base}\" is not a plain https address (https://host[:port][/path]): no apt source can name it.")
  endif()
  if(NOT arch MATCHES "^[a-z0-9-]+$")
    message(FATAL_ERROR "\"${arch}\" is not a Debian architecture name.")
  endif()
  if(NOT suite MATCHES "^[a-z][a-z0-9-]*$")
    message(FATAL_ERROR "\"${suite}\" is not a Debian release name (bookworm, trixie).")
  endif()
  string(REGEX REPLACE "/$" "" base "${base}")
  set(${out} "\
# Quorrel's own package repository: apt keeps Quorrel up to date from it.
# Installed and removed with the quorrel package.
Types: deb
URIs: ${base}/apt/
Suites: ${suite}
Components: main
Architectures: ${arch}
Signed-By: ${QUORREL_ARCHIVE_KEYRING_PATH}
" PARENT_SCOPE)
endfunction()
