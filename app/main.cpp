#include <iostream>

#include "app/runner.h"
#include "engine/engine.h"

int main() {
    rd::Engine engine;
    return rd::runDemo(engine, std::cout, std::cerr, {});
}
