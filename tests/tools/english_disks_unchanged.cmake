# The English disks' five dictionary files, byte for byte as the compiler
# wrote them before it took UTF-8 words (scowl 2020.12.07-2, Debian 12):
# one SHA-256 a disk, over the five files' SHA-256s in order. Run with
# -DDISK_DIR=<the American disk>; the variants are <DISK_DIR>-<variant>.
set(expected
  american    ba1b8868144ce7e90afa7e7c0abb049d0e6c3d1940f97cf779c05d683e0f8064
  australian  1fbb0a54ce7a7bc1bccbdc6a0890ad3a0d2b62717c877836711f2be8bf3c4139
  british     9e4a0e2e8534c4eaa9c7fda31e91268639ffba2dcc263f6411cc98af1e7beb13
  british-ize 5f458841218003a48e122528ef6b593e31217a939467031c8ad97867d075f3d1
  canadian    ef874b40c1aa24ff975ee73c84f62403d2502f9c273fec8264b406cb4b1984f8)
set(failed FALSE)
while(expected)
  list(POP_FRONT expected variant sum)
  set(dir ${DISK_DIR}-${variant})
  if(variant STREQUAL american)
    set(dir ${DISK_DIR})
  endif()
  set(sums "")
  foreach(name FASTDICT.IDX FASTDICT.HUF MAINDICT.IDX MAINDICT.HUF HUFFTREE.BIN)
    file(SHA256 ${dir}/${name} one)
    string(APPEND sums ${one})
  endforeach()
  string(SHA256 got "${sums}")
  if(NOT got STREQUAL sum)
    message(SEND_ERROR "${dir}: the dictionary files changed (${got}, expected ${sum})")
    set(failed TRUE)
  endif()
endwhile()
if(failed)
  message(FATAL_ERROR "An English disk's dictionaries are not as they were")
endif()
