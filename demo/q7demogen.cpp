// Writes the demo script object: the demo's commands followed by the exit command.

#include "DemoScript.h"
#include "link/WholeFile.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: q7demogen OUTPUT.Q7ScrpObj\n";
        return 2;
    }
    q7::ByteString bytes = q7::DemoScriptCommands();
    bytes.push_back(0x0C);
    if (const q7::Status written = q7::WriteFileWhole(argv[1], bytes); !written) {
        std::cerr << "q7demogen: " << written.Message() << "\n";
        return 5;
    }
    return 0;
}
