// Writes a demo script object: the demo's commands for a device class followed by the
// exit command.

#include "DemoScript.h"
#include "link/WholeFile.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>

// Checks the arguments, builds the whole script in memory and hands it to one write call, so a bad
// argument ends the run before the output path is used. It exits with 2 for wrong usage or an
// unknown class and 5 when the write fails.
int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: q7demogen OUTPUT.Q7ScrpObj [DEVICE-CLASS]\n";
        return 2;
    }
    int deviceClass = 0;
    if (argc == 3) {
        const std::string text = argv[2];
        // Matching the exact decimal text turns away "01" and "1x", which stoi alone would accept,
        // and leaves stoi below nothing it could throw on.
        const bool known = std::any_of(std::begin(q7::kDemoClasses), std::end(q7::kDemoClasses),
                                       [&text](int c) { return text == std::to_string(c); });
        if (!known) {
            std::cerr << "q7demogen: no demo for device class " << text << " (0, 1 or 2)\n";
            return 2;
        }
        deviceClass = std::stoi(text);
    }
    q7::ByteString bytes = q7::DemoScriptCommands(deviceClass);
    bytes.push_back(0x0C);
    if (const q7::Status written = q7::WriteFileWhole(argv[1], bytes); !written) {
        std::cerr << "q7demogen: " << written.Message() << "\n";
        return 5;
    }
    return 0;
}
