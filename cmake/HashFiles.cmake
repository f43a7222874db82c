# cmake -DOUT=<file> -DFILES=<a;b;...> -P HashFiles.cmake
# Writes one SHA-256 over the files' contents to OUT.
set(all "")
foreach(f IN LISTS FILES)
  file(SHA256 "${f}" h)
  string(APPEND all "${h}\n")
endforeach()
string(SHA256 key "${all}")
file(WRITE "${OUT}" "${key}")
