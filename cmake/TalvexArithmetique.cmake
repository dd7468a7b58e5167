# Double arithmetic as IEEE-754 defines it, each operation rounded to double, on 32-bit x86 too:
# there the x87 unit would keep intermediate results in 80 bits, so that the simulated lab (legs,
# segment, scene) would give other strokes, codes and frames on the lab's machine than on a laptop,
# and depend on the optimisation level. The leg drive and the kinematics set the same flags
# themselves, since they also build alone.
function(talvex_double_ieee target)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|x86_64|AMD64|amd64|i[3-6]86)$")
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()
