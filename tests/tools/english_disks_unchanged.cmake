# The English disks' five dictionary files and their exact-form table, byte
# for byte as the compiler wrote them before it took UTF-8 words (scowl
# 2020.12.07-2, Debian 12): one SHA-256 a disk, over the six files'
# SHA-256s in order. Run with
# -DDISK_DIR=<the American disk>; the variants are <DISK_DIR>-<variant>.
set(expected
  american    32fe0f934aff0cd12cf51b7876b89337ed49c968b0ffd45754eb0dc6fc0f5064
  australian  0411936c0b0bfc46e16b84fef91eea98b5e45105758471f12ac8a278605786e2
  british     6b42155596ffdfb5d65acdff88b2c9307015cb37596658cc7075a7aea1fe46d5
  british-ize 2a64fea09c6fe1dd597c45e2c6a582672dfb79d085d93f1643b54662803e8140
  canadian    c062e0dbf822dcbd350e285fdc97a7feb448d8197d7c11571bed6eeabdd12664)
set(failed FALSE)
while(expected)
  list(POP_FRONT expected variant sum)
  set(dir ${DISK_DIR}-${variant})
  if(variant STREQUAL american)
    set(dir ${DISK_DIR})
  endif()
  set(sums "")
  foreach(name FASTDICT.IDX FASTDICT.HUF MAINDICT.IDX MAINDICT.HUF HUFFTREE.BIN EXACTFRM.BIN)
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
