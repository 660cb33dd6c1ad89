# scripts/check-maths.sh passes the repository and names each call of the C
# library's transcendental functions in a small tree made for the purpose.
set(tree ${CMAKE_CURRENT_BINARY_DIR}/maths-tree)
file(REMOVE_RECURSE ${tree})
file(WRITE ${tree}/engine/a.cpp "float a = std::sin(x);\nfloat b = fmath::exp(x) + ::powf(x, 2);\n// exp(x) in a comment\nauto& l = log();\nc = tanh (x);\nobj.log(x); p->exp(x); other::sin(x);\n")
file(WRITE ${tree}/app/b.cpp "double y = exp2(x);\n")
file(WRITE ${tree}/desktop/c.cpp "float a = std::sin(x);\n")
file(WRITE ${tree}/platform/fmath.h "inline double exp(double x) { return x; }\n")

include(${CMAKE_CURRENT_LIST_DIR}/lint_check.cmake)
check_lint(${SCRIPT} ${tree} "calls the C library's maths"
  "engine/a.cpp:1: std::sin;engine/a.cpp:2: ::powf;engine/a.cpp:5: tanh;app/b.cpp:1: exp2"
  "engine/a.cpp:3;engine/a.cpp:4;engine/a.cpp:6;desktop/;platform/fmath.h")
