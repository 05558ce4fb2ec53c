/*
 * Lists a script object as text, or assembles a script text into an object, and returns the exit
 * status. A non-empty list option wins over assembling. Both ways read their whole input first, up
 * to a size limit, and assembling passes the text through TakeExpectations so that the assembler
 * sees expect lines as blanks.
 */
#include "runner/ScriptTextTool.h"

#include "link/WholeFile.h"
#include "runner/Runner.h"
#include "runner/ScriptExpectations.h"
#include "script/ScriptAssembler.h"
#include "script/ScriptFile.h"
#include "script/ScriptListing.h"

#include <string>

namespace q7 {

int RunScriptText(const RunnerOptions& options, std::ostream& out, std::ostream& err) {
    const int deviceClass = options.deviceClass.value_or(0);
    if (!options.list.empty()) {
        const Result<ByteString> script = ReadFileWhole(options.list, kScriptTextFileLimit);
        if (!script) {
            err << "q7trellon-run: " << script.Message() << "\n";
            return RunnerFileError;
        }
        const ScriptListing listing = ListScript(*script, deviceClass);
        out << ListingText(listing) << std::flush;
        // A listing problem is only reported: the listing has already been printed in full, and
        // the status stays RunnerOk.
        if (!listing.problem.empty())
            err << "q7trellon-run: " << options.list << ": " << listing.problem
                << "; the rest is listed as raw bytes\n";
        return RunnerOk;
    }

    const Result<ByteString> text = ReadFileWhole(options.assemble, kScriptTextFileLimit);
    if (!text) {
        err << "q7trellon-run: " << text.Message() << "\n";
        return RunnerFileError;
    }
    // This view points into the bytes text owns, so text must outlive it.
    const std::string_view chars(reinterpret_cast<const char*>(text->data()), text->size());
    // Expect lines are for runs (--script-text); the object is what the text makes
    // without them.
    const ScriptTextExpectations taken = TakeExpectations(chars, {});
    const AssembledScript script = AssembleScript(taken.text, deviceClass);
    if (!script.Ok()) {
        err << AssembleErrorText(options.assemble, script.errors);
        err << "q7trellon-run: " << options.assemble << ": not assembled; nothing was written\n";
        return RunnerFileError;
    }
    // Without a record path this only checks that the text assembles, which counts as success.
    if (options.record.empty()) {
        out << options.assemble << ": " << script.bytes.size() << " bytes, device class "
            << script.deviceClass << "; not written (no --record)\n";
        return RunnerOk;
    }
    // The messages name this path rather than options.record, since ScriptFileName decides the
    // name that is written.
    const std::string path = ScriptFileName(options.record);
    if (const Status written = WriteFileWhole(path, script.bytes); !written) {
        err << "q7trellon-run: " << written.Message() << "\n";
        return RunnerFileError;
    }
    out << path << ": " << script.bytes.size() << " bytes written, device class "
        << script.deviceClass << "\n";
    return RunnerOk;
}

} // namespace q7
