// _q7trellon: the compiled half of the Python package. It converts values and guards the
// interpreter: every wait on the line runs without the interpreter lock, Ctrl-C stops it
// as the window's Stop does, and a link is used only by the thread that opened it.

#include "PythonLink.h"
#include "ScreenImage.h"

#include "card/FatCommands.h"
#include "card/RawCardCommands.h"
#include "commands/GeneralCommands.h"
#include "commands/GraphicsCommands.h"
#include "commands/PeripheralCommands.h"
#include "commands/TextCommands.h"
#include "runner/ScreenCompare.h"
#include "script/ScriptAssembler.h"
#include "script/ScriptCommands.h"
#include "script/ScriptListing.h"

#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <thread>

namespace py = pybind11;
using namespace q7;

namespace {

// Raised on the Python side under names of the package's own. Plain handles: the
// exception types live as long as the interpreter and are never released by us.
py::handle g_q7Error;
// Set while the module is imported. Refused and LinkError derive from Q7Error, and LinkDropped
// from LinkError, so an except clause for Q7Error catches the others too, and one for LinkError
// also catches a dropped link.
py::handle g_refused;
py::handle g_linkError;
py::handle g_linkDropped;

// Sets Python's error and throws the C++ exception that pybind11 turns back into it. This needs
// the interpreter lock, so it must not be called inside a gil_scoped_release block; code that
// waits on the line stores its outcome and raises after the block.
[[noreturn]] void Raise(py::handle type, const std::string& message) {
    PyErr_SetString(type.ptr(), message.c_str());
    throw py::error_already_set();
}

// The operation the drop cut short fails; the exception says whether the link is back.
[[noreturn]] void RaiseDrop(const LinkDrop& drop) {
    // The exception object is made by hand, since Raise can only pass a message and this one
    // carries two more attributes. PyErr_SetObject takes a reference of its own, so the local one
    // may go when the throw unwinds.
    py::object error = g_linkDropped(drop.message);
    error.attr("reconnected") = drop.back;
    error.attr("seconds") = drop.seconds;
    PyErr_SetObject(g_linkDropped.ptr(), error.ptr());
    throw py::error_already_set();
}

py::bytes ToBytes(const ByteString& bytes) {
    return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A str or an os.PathLike, as Python's own file functions take it.
std::string PathArg(const py::object& path) {
    return py::module_::import("os").attr("fspath")(path).cast<std::string>();
}

// The copy can be stored in a command that outlives the argument, and it can be read while the
// interpreter lock is released, which the Python object must not be.
ByteString FromBytes(const py::bytes& bytes) {
    const std::string_view view = bytes;
    return ByteString(view.begin(), view.end());
}

// A colour as 0xRRGGBB or an (r, g, b) sequence.
PcColor ToColor(const py::object& value) {
    if (py::isinstance<py::int_>(value)) {
        const long v = value.cast<long>();
        // The range is checked before the casts, which keep only the low eight bits. 0xFF8000
        // gives 0xFF, 0xFF80 cut to 0x80, and 0x00; without the check 0x1FF8000 would give the
        // same colour and lose its extra bit silently.
        if (v < 0 || v > 0xFFFFFF)
            throw py::value_error("a colour is 0xRRGGBB: " + std::to_string(v));
        return PcColor{static_cast<Byte>(v >> 16), static_cast<Byte>(v >> 8), static_cast<Byte>(v)};
    }
    const auto parts = value.cast<std::vector<int>>();
    if (parts.size() != 3)
        throw py::value_error("a colour is 0xRRGGBB or (red, green, blue)");
    for (int c : parts)
        if (c < 0 || c > 255)
            throw py::value_error("a colour channel runs from 0 to 255");
    return PcColor{static_cast<Byte>(parts[0]), static_cast<Byte>(parts[1]),
                   static_cast<Byte>(parts[2])};
}

// The inverse of ToColor, for default arguments: Python then shows the default as a number that
// can be passed back. Red 255, green 128, blue 0 gives 16711680 + 32768 + 0 = 16744448, which is
// 0xFF8000.
py::object ColorArg(PcColor c) {
    return py::int_((c.r << 16) | (c.g << 8) | c.b);
}

// A command as the panels build it. The bytes depend on the module's device class (the
// width of coordinates), so they are built for the link that sends them.
struct PyCommand {
    std::string name;
    // Called again for each build, possibly long after the Python call that made it, so the
    // lambdas stored here capture their arguments by value. A new one must do the same, or it
    // would read arguments that are gone.
    std::function<BuiltCommand(int deviceClass)> build;

    // Returns only a command that can be sent. Otherwise it raises Refused with the builder's
    // messages, one per line, or, when there are none, with the command's name and "nothing to
    // send". The caller needs no test of its own on the result.
    BuiltCommand Build(int deviceClass) const {
        BuiltCommand built = build(deviceClass);
        if (!built.Sends()) {
            std::string message;
            for (const std::string& m : built.messages)
                message += (message.empty() ? "" : "\n") + m;
            Raise(g_refused, message.empty() ? name + ": nothing to send" : message);
        }
        return built;
    }
};

// Brings the CSV builders' result into the form PyCommand::Build checks. Exactly one side is
// filled: a refusal becomes a message and leaves the bytes at their default, while a command fills
// the bytes and adds no message.
BuiltCommand Refusable(const CommandOrRefusal& command) {
    BuiltCommand built;
    if (command.Refused())
        built.messages.push_back(command.refusal);
    else
        built.bytes = command.bytes;
    return built;
}

// For builders that return bare bytes. The other fields of BuiltCommand keep their defaults, so
// such a builder cannot give a refusal text.
BuiltCommand Plain(CommandBytes bytes) {
    BuiltCommand built;
    built.bytes = std::move(bytes);
    return built;
}

// Built once on creation for the widest coordinates, so that a refusal no module would
// take (an empty character, an odd tune) is raised where the command is written.
PyCommand Made(std::string name, std::function<BuiltCommand(int)> build) {
    PyCommand command{std::move(name), std::move(build)};
    // Only the possible exception matters here; the bytes are thrown away and built again for the
    // real module. A builder whose verdict depends on the device class can therefore still refuse
    // later, in bytes() or send_command().
    command.Build(1);
    return command;
}

// For builders that take a panel and a device class. The template ties the builder to its panel
// type, so passing the wrong panel does not compile. The panel is copied into the lambda, which
// hands it to BuildChecked at each build.
template <typename Panel>
PyCommand Checked(std::string name, CommandBytes (*build)(const Panel&, int), Panel panel) {
    return Made(std::move(name),
                [build, panel](int cls) { return BuildChecked(build, panel, cls); });
}

Point ToPoint(const std::pair<int, int>& p) {
    return Point{p.first, p.second};
}

// Holds a picture for Python. pixel() and the buffer view work out positions from width and height
// and do not look at the length of rgb, so code that fills an image must keep rgb at width *
// height * 3 bytes.
class PyImage {
  public:
    ScreenImage image;
};

// The link and the rules of its thread.
thread_local PythonLink* t_threadLink = nullptr;

// Operations on the line go through Wait, which checks the link's state, releases the interpreter
// lock and sorts the outcome into a value or an exception. t_threadLink records the link this
// thread has open, so that Open can refuse a second one.
class PyLink {
  public:
    explicit PyLink(std::string toolFolder) : m_link(std::move(toolFolder)) {
        // The link polls this during waits that run without the interpreter lock, so the lock is
        // taken for the check. PyErr_CheckSignals runs the Python signal handlers that are due and
        // returns non-zero when one raised; true then reports the interruption. Python handles
        // signals in its main thread, so a poll from another thread finds none.
        m_link.SetInterruptPoll([] {
            py::gil_scoped_acquire gil;
            if (PyErr_CheckSignals() == 0)
                return false;
            // The handler's exception cannot travel through the engine's own code, so it is
            // dropped here. AfterWait raises KeyboardInterrupt in its place once the link reports
            // the interruption, whatever the handler had raised.
            PyErr_Clear();
            return true;
        });
    }
    ~PyLink() {
        // Possibly while the interpreter shuts down: no more calls into it.
        m_link.SetInterruptPoll({});
        // Python can drop the last reference in any thread, but the port belongs to the one that
        // made it, so only that thread calls Close here. With the poll removed above, the wait in
        // Close does not ask for the released lock.
        if (m_link.IsOpen() && std::this_thread::get_id() == m_owner) {
            py::gil_scoped_release release;
            m_link.Close();
        }
        // A link dropped without close() would otherwise leave the pointer behind, and the next
        // Open in this thread would be refused because of a link that no longer exists.
        if (t_threadLink == &m_link)
            t_threadLink = nullptr;
    }

    void Open(std::optional<std::string> port, std::string speed, std::string rom, bool extended,
              int reconnectSeconds) {
        // The port's Qt objects belong to the thread that made the link.
        CheckThread();
        if (t_threadLink && t_threadLink != &m_link)
            Raise(g_linkError, "Another link is open in this thread: one link per thread (close "
                               "it first, or open this one in a thread of its own)");
        if (m_link.IsOpen())
            Raise(g_linkError, "The link is open already");
        Status opened = Success();
        {
            py::gil_scoped_release release;
            opened = m_link.Open(LinkOpenRequest{std::move(port), std::move(speed), std::move(rom),
                                                 extended, reconnectSeconds});
        }
        // Recorded before AfterWait, which may throw: a link that opened just as Ctrl-C arrived is
        // still known as this thread's link, so a second one stays refused until it is closed.
        if (opened)
            t_threadLink = &m_link;
        // Comes before the test of the result, so an opening that failed because of Ctrl-C ends in
        // KeyboardInterrupt and not in LinkError.
        AfterWait();
        if (!opened)
            Raise(g_linkError, opened.Message());
    }

    // Closing a closed link does nothing, in whatever thread, as the thread is checked only when
    // there is a port to close. Clean-up code need not know whether the link ever opened.
    void Close() {
        if (!m_link.IsOpen())
            return;
        CheckThread();
        {
            py::gil_scoped_release release;
            m_link.Close();
        }
        // Cleared before AfterWait can throw, so the thread is free to open another link even when
        // Ctrl-C interrupted the closing.
        t_threadLink = nullptr;
        AfterWait(); // Ctrl-C cut the settle time short; the link is closed all the same
    }

    // Every operation on the line: the lock released around it, Ctrl-C turned back into
    // KeyboardInterrupt once the engine has unwound.
    template <typename F> auto Wait(F&& f) {
        // The order of the checks decides the message: a closed link first, then a foreign thread,
        // then a link given up for good. They come before f runs, so nothing is sent on such a
        // link.
        CheckOpen();
        if (const auto lost = m_link.LostForGood())
            Raise(g_linkError, *lost);
        using R = decltype(f());
        std::optional<R> result;
        std::optional<LinkDrop> drop;
        {
            py::gil_scoped_release release;
            // f runs without the lock and so must not touch Python objects; the callers copy bytes
            // arguments into a ByteString first. Its captures may be references, since it has
            // finished before Wait returns.
            result.emplace(f());
            // Asked after each operation and still without the lock, since waiting for a dropped
            // link to return can take long and other Python threads should go on meanwhile. An
            // empty answer means there is no drop to report.
            drop = m_link.WaitForDroppedLink();
        }
        // Several outcomes can coincide, and the order ranks them: Ctrl-C first, then a dropped
        // link, then what f returned. A drop thus replaces f's own result, even a failed one.
        AfterWait();
        if (drop)
            RaiseDrop(*drop);
        // A failed Result or Status is still handed back as a value here; the callers that get one
        // pass it to Check, which raises Q7Error.
        return std::move(*result);
    }

    // The owner is the thread that constructed the object, not the one that opened it. Making a
    // Link in one thread and opening it in another therefore ends here.
    void CheckThread() const {
        if (std::this_thread::get_id() != m_owner)
            Raise(g_linkError, "This link belongs to the thread that made it; make and open a "
                               "link of its own in this thread");
    }
    void CheckOpen() const {
        if (!m_link.IsOpen())
            Raise(g_linkError, "The link is closed");
        CheckThread();
    }
    // Call it with the lock held, after a wait has ended. It throws when the link says the wait
    // was interrupted, so state that has to survive Ctrl-C must be updated before it.
    void AfterWait() {
        if (m_link.Interrupted()) {
            PyErr_SetNone(PyExc_KeyboardInterrupt);
            throw py::error_already_set();
        }
    }
    // Takes the value out of a Result or raises Q7Error with its message; the overload below does
    // the same for a bare Status. Both are applied to what Wait returned, so the lock is held
    // again by then.
    template <typename T> T Check(Result<T> result) {
        if (!result)
            Raise(g_q7Error, result.Message());
        return std::move(result).Value();
    }
    void Check(const Status& status) {
        if (!status)
            Raise(g_q7Error, status.Message());
    }

    PythonLink m_link;
    std::thread::id m_owner = std::this_thread::get_id();
};

// Makes a new dictionary at each call, a snapshot that does not follow the link. Python code looks
// the keys up by name, so renaming one breaks it without an error at compile time.
py::dict InfoDict(const LinkInfo& i) {
    py::dict d;
    d["port"] = i.port;
    d["baud"] = i.baud;
    d["connected"] = i.connected;
    d["device_type"] = i.deviceType;
    d["hardware"] = i.hardwareRevision;
    d["firmware"] = i.firmwareRevision;
    d["width"] = i.width;
    d["height"] = i.height;
    d["device_class"] = i.deviceClass;
    py::dict card;
    card["answered"] = i.cardAnswered;
    card["usd"] = i.cardUsd;
    card["fat"] = i.cardFat;
    card["raw"] = i.cardRaw;
    card["protected"] = i.cardProtected;
    d["card"] = card;
    d["status_line"] = i.statusLine;
    return d;
}

// Each function registered here turns its arguments into a panel or a few captured values and
// returns a PyCommand; nothing is sent until send_command. Defaults read from a panel, such as
// CirclePanel{}.x, follow that panel when it changes, while those written as numbers have to be
// kept in step by hand.
void BindCommands(py::module_& m) {
    using A = py::arg;
    // No constructor is bound, so Python gets a Command only from the functions below, where Made
    // has already tried the builder once.
    py::class_<PyCommand>(m, "Command")
        .def_readonly("name", &PyCommand::name)
        .def(
            "bytes",
            [](const PyCommand& c, int deviceClass) { return ToBytes(c.Build(deviceClass).bytes); },
            A("device_class") = 0, "The bytes for a module of that device class.")
        .def("__repr__", [](const PyCommand& c) { return "<q7trellon.cmd." + c.name + ">"; });

    m.def("raw", [](const py::bytes& b) {
        const ByteString bytes = FromBytes(b);
        return Made("raw", [bytes](int) { return Plain(bytes); });
    });

    // Drawing.
    m.def(
        "circle",
        [](int x, int y, int radius, py::object color) {
            return Checked("circle", &BuildCircle, CirclePanel{x, y, radius, ToColor(color)});
        },
        A("x") = CirclePanel{}.x, A("y") = CirclePanel{}.y, A("radius") = CirclePanel{}.radius,
        A("color") = ColorArg(CirclePanel{}.color));
    m.def(
        "triangle",
        [](std::pair<int, int> p1, std::pair<int, int> p2, std::pair<int, int> p3,
           py::object color) {
            return Checked("triangle", &BuildTriangle,
                           TrianglePanel{ToPoint(p1), ToPoint(p2), ToPoint(p3), ToColor(color)});
        },
        A("p1") = std::pair{0, 32}, A("p2") = std::pair{15, 15}, A("p3") = std::pair{0, 0},
        A("color") = ColorArg(TrianglePanel{}.color));
    m.def(
        "line",
        [](std::pair<int, int> start, std::pair<int, int> end, py::object color) {
            return Checked("line", &BuildLine,
                           LinePanel{ToPoint(start), ToPoint(end), ToColor(color)});
        },
        A("start") = std::pair{0, 0}, A("end") = std::pair{64, 64},
        A("color") = ColorArg(LinePanel{}.color));
    m.def(
        "rectangle",
        [](std::pair<int, int> start, std::pair<int, int> end, py::object color) {
            return Checked("rectangle", &BuildRectangle,
                           RectanglePanel{ToPoint(start), ToPoint(end), ToColor(color)});
        },
        A("start") = std::pair{0, 0}, A("end") = std::pair{60, 60},
        A("color") = ColorArg(RectanglePanel{}.color));
    m.def(
        "ellipse",
        [](std::pair<int, int> centre, int xRadius, int yRadius, py::object color) {
            return Checked("ellipse", &BuildEllipse,
                           EllipsePanel{ToPoint(centre), xRadius, yRadius, ToColor(color)});
        },
        A("centre") = std::pair{50, 50}, A("x_radius") = EllipsePanel{}.xRadius,
        A("y_radius") = EllipsePanel{}.yRadius, A("color") = ColorArg(EllipsePanel{}.color));
    m.def(
        "polygon",
        [](std::vector<std::pair<int, int>> vertices, py::object color) {
            // Tested before the loop that writes panel.vertices by index. The wrong number is
            // raised as Refused, like a builder's own refusal, not as ValueError.
            if (vertices.size() < kPolygonMinVertices || vertices.size() > kPolygonMaxVertices)
                Raise(g_refused, "A polygon has 3 to 7 vertices");
            PolygonPanel panel;
            panel.vertexCount = static_cast<int>(vertices.size());
            for (std::size_t i = 0; i < vertices.size(); ++i)
                panel.vertices[i] = ToPoint(vertices[i]);
            panel.color = ToColor(color);
            return Checked("polygon", &BuildPolygon, panel);
        },
        A("vertices"), A("color") = ColorArg(PolygonPanel{}.color));
    m.def(
        "put_pixel",
        [](int x, int y, py::object color) {
            return Checked("put_pixel", &BuildPutPixel, PutPixelPanel{{x, y}, ToColor(color)});
        },
        A("x") = 0, A("y") = 0, A("color") = ColorArg(PutPixelPanel{}.color));
    m.def(
        "read_pixel",
        [](int x, int y) {
            return Checked("read_pixel", &BuildReadPixel, ReadPixelPanel{{x, y}});
        },
        A("x") = 0, A("y") = 0);
    m.def(
        "block_copy",
        [](std::pair<int, int> source, std::pair<int, int> destination, int width, int height) {
            return Checked("block_copy", &BuildBlockCopy,
                           BlockCopyPanel{ToPoint(source), ToPoint(destination), width, height});
        },
        A("source") = std::pair{0, 0}, A("destination") = std::pair{15, 15},
        A("width") = BlockCopyPanel{}.width, A("height") = BlockCopyPanel{}.height);
    m.def(
        "pen",
        [](bool solid) {
            return Made("pen", [solid](int) {
                return Plain(BuildPenStyle(solid ? PenStyle::Solid : PenStyle::Empty));
            });
        },
        A("solid") = true);
    m.def(
        "add_char",
        [](int group, int character, std::string glyph) {
            AddCharPanel panel{group, character, std::move(glyph)};
            // BuildAddChar returns a BuiltCommand itself, so it needs neither Plain nor
            // BuildChecked. glyph has no default although group and character before it do: giving
            // only glyph, by keyword, leaves those two at 0 and 1.
            return Made("add_char", [panel](int cls) { return BuildAddChar(panel, cls); });
        },
        A("group") = 0, A("character") = 1, A("glyph"));
    m.def(
        "draw_char",
        [](int group, int character, int x, int y, py::object color) {
            return Checked("draw_char", &BuildDrawChar,
                           DrawCharPanel{group, character, {x, y}, ToColor(color)});
        },
        A("group") = 0, A("character") = 1, A("x") = 44, A("y") = 74,
        A("color") = ColorArg(DrawCharPanel{}.color));

    // General.
    m.def(
        "background",
        [](py::object color) {
            const PcColor c = ToColor(color);
            return Made("background", [c](int) { return Plain(BuildBackground(c)); });
        },
        A("color") = 0);
    m.def("erase", [] { return Made("erase", [](int) { return Plain(BuildErase()); }); });
    m.def(
        "display_control",
        [](int subCode, int value) {
            return Made("display_control", [=](int) {
                return Plain(BuildDisplayControl(static_cast<DisplayControl>(subCode), value));
            });
        },
        A("sub_code"), A("value"));
    m.def(
        "backlight",
        [](bool on) { return Made("backlight", [on](int) { return Plain(BuildBacklight(on)); }); },
        A("on") = true);
    m.def(
        "display_on",
        [](bool on) { return Made("display_on", [on](int) { return Plain(BuildDisplayOn(on)); }); },
        A("on") = true);
    m.def(
        "power", [](bool on) { return Made("power", [on](int) { return Plain(BuildPower(on)); }); },
        A("on") = true);
    m.def(
        "touch_enable",
        [](bool on) {
            // The panel's toggle is down for "off": 0 means on.
            return Made("touch_enable", [on](int) { return Plain(BuildTouchEnable(!on)); });
        },
        A("on") = true);
    m.def(
        "contrast",
        [](int value) {
            return Made("contrast", [value](int) { return Plain(BuildContrast(value)); });
        },
        A("value") = kContrastDefault);
    m.def(
        "orientation",
        [](const std::string& entry) {
            // The position of a name in kOrientationEntries is used as the OrientationEntry value,
            // so the two must keep the same order. The name has to match exactly, capitals and
            // space included; anything else falls through to the ValueError.
            for (std::size_t i = 0; i < kOrientationEntries.size(); ++i)
                if (entry == kOrientationEntries[i]) {
                    const auto e = static_cast<OrientationEntry>(i);
                    return Made("orientation", [e](int) { return Plain(BuildOrientation(e)); });
                }
            throw py::value_error("orientation is \"Portrait\", \"Portrait R\", \"Landscape\" or "
                                  "\"Landscape R\"");
        },
        A("entry"));
    m.def(
        "sleep",
        [](int seconds, bool offUsd, bool offSound, bool offTouch, bool wakePin1, bool wakePin0,
           bool wakeTouch, bool wakeSerial) {
            // Filled by position, and the panel's order is not Python's: seconds comes first in
            // the call and last here. The seven flags share one type, so swapping two of them
            // would compile and only show on the module.
            SleepPanel panel{offUsd,   offSound,  offTouch,   wakePin1,
                             wakePin0, wakeTouch, wakeSerial, seconds};
            return Made("sleep", [panel](int) { return Plain(BuildSleep(panel)); });
        },
        A("seconds") = 60, A("off_usd") = false, A("off_sound") = false, A("off_touch") = false,
        A("wake_pin1") = false, A("wake_pin0") = false, A("wake_touch") = false,
        A("wake_serial") = false);

    // Text.
    m.def(
        "string",
        [](std::string text, int x, int y, int font, bool proportional, py::object color, int magX,
           int magY) {
            return Checked("string", &BuildUnformattedString,
                           UnformattedStringPanel{x, y, font, proportional, ToColor(color), magX,
                                                  magY, std::move(text)});
        },
        A("text"), A("x") = 0, A("y") = 0, A("font") = 0, A("proportional") = false,
        A("color") = ColorArg(UnformattedStringPanel{}.color), A("mag_x") = 1, A("mag_y") = 1);
    m.def(
        "formatted_string",
        [](std::string text, int column, int row, int font, bool proportional, py::object color) {
            FormattedStringPanel panel{column,         row, font, proportional, ToColor(color),
                                       std::move(text)};
            return Made("formatted_string",
                        [panel](int) { return Plain(BuildFormattedString(panel)); });
        },
        A("text"), A("column") = 0, A("row") = 3, A("font") = 0, A("proportional") = false,
        A("color") = ColorArg(FormattedStringPanel{}.color));
    m.def(
        "formatted_char",
        [](std::string character, int column, int row, py::object color) {
            FormattedCharPanel panel{std::move(character), column, row, ToColor(color)};
            return Made("formatted_char", [panel](int) { return BuildFormattedChar(panel); });
        },
        A("character"), A("column") = 0, A("row") = 0, A("color") = 0xFFFFFF);
    m.def(
        "char",
        [](std::string character, int x, int y, py::object color, int magX, int magY) {
            UnformattedCharPanel panel{std::move(character), x, y, ToColor(color), magX, magY};
            return Made("char", [panel](int cls) { return BuildUnformattedChar(panel, cls); });
        },
        A("character"), A("x") = 0, A("y") = 0, A("color") = 0xFFFFFF, A("mag_x") = 1,
        A("mag_y") = 1);
    m.def(
        "opacity",
        [](bool opaque) {
            return Made("opacity", [opaque](int) {
                return Plain(BuildOpacity(opaque ? TextOpacity::Opaque : TextOpacity::Transparent));
            });
        },
        A("opaque"));
    m.def(
        "font",
        [](int font) { return Made("font", [font](int) { return Plain(BuildFontSize(font)); }); },
        A("font"));
    m.def(
        "text_button",
        [](std::string caption, bool up, int x, int y, py::object buttonColor, int font,
           py::object textColor, int magX, int magY) {
            return Checked("text_button", &BuildTextButton,
                           TextButtonPanel{up ? ButtonState::Up : ButtonState::Down, x, y,
                                           ToColor(buttonColor), font, ToColor(textColor), magX,
                                           magY, std::move(caption)});
        },
        A("caption") = TextButtonPanel{}.caption, A("up") = false, A("x") = 0, A("y") = 0,
        A("button_color") = 0xFFFFFF, A("font") = 0, A("text_color") = 0, A("mag_x") = 1,
        A("mag_y") = 1);

    // Touch, joystick, sound, I/O, pointer.
    m.def(
        "get_touch",
        [](int mode) {
            return Made("get_touch", [mode](int) { return Plain(BuildGetTouch(mode)); });
        },
        A("mode") = 0);
    m.def(
        "detect_region",
        [](int x1, int y1, int x2, int y2) {
            return Checked("detect_region", &BuildDetectRegion, DetectRegionPanel{x1, y1, x2, y2});
        },
        A("x1") = 0, A("y1") = 0, A("x2") = 100, A("y2") = 100);
    m.def(
        "wait_touch",
        [](int ms) { return Made("wait_touch", [ms](int) { return Plain(BuildWaitTouch(ms)); }); },
        A("ms") = kWaitMsDefault);
    m.def(
        "get_joystick",
        [](int mode, std::optional<int> variable) {
            // variable fills two fields: None gives false and the filler 1, while variable=5 gives
            // true and 5. The flag is needed because the number alone cannot say that none was
            // given.
            GetJoystickPanel panel{mode, variable.has_value(), variable.value_or(1)};
            return Made("get_joystick", [panel](int) { return Plain(BuildGetJoystick(panel)); });
        },
        A("mode") = 0, A("variable") = py::none());
    m.def(
        "wait_joystick",
        [](int wait, int ms, std::optional<int> variable) {
            // The same pair of flag and number as in get_joystick, but ms moves to the end:
            // wait_joystick(2, 500, 5) becomes {2, true, 5, 500}.
            WaitJoystickPanel panel{wait, variable.has_value(), variable.value_or(1), ms};
            return Made("wait_joystick", [panel](int) { return Plain(BuildWaitJoystick(panel)); });
        },
        A("wait") = 0, A("ms") = kWaitMsDefault, A("variable") = py::none());
    m.def(
        "note",
        [](int note, int ms) {
            return Made("note", [=](int) { return Plain(BuildNote(NotePanel{note, ms})); });
        },
        A("note") = 500, A("ms") = 1000);
    m.def(
        "tune",
        [](std::string text) { return Made("tune", [text](int) { return BuildTune(text); }); },
        A("text") = std::string(kDefaultTune));
    m.def(
        "volume",
        [](int value) {
            return Made("volume", [value](int) { return Plain(BuildSetVolume(value)); });
        },
        A("value") = kVolumeDefault);
    m.def(
        "play_wav",
        [](std::string fileName, int option) {
            PlayWavPanel panel{option, std::move(fileName)};
            return Made("play_wav", [panel](int) { return Plain(BuildPlayWav(panel)); });
        },
        A("file_name") = PlayWavPanel{}.fileName, A("option") = 0);
    m.def("read_bus", [] { return Made("read_bus", [](int) { return Plain(BuildReadBus()); }); });
    m.def(
        "read_pin",
        [](int pin) { return Made("read_pin", [pin](int) { return Plain(BuildReadPin(pin)); }); },
        A("pin"));
    m.def(
        "write_bus",
        [](int value) {
            return Made("write_bus", [value](int) { return Plain(BuildWriteBus(value)); });
        },
        A("value"));
    m.def(
        "write_pin",
        [](int pin, int value) {
            return Made("write_pin", [=](int) { return Plain(BuildWritePin(pin, value)); });
        },
        A("pin"), A("value"));
    m.def(
        "move_pointer",
        [](int x, int y) {
            return Checked("move_pointer", &BuildMovePointer, MovePointerPanel{x, y});
        },
        A("x") = 0, A("y") = 0);

    // Card files and sectors.
    m.def(
        "display_image_file",
        [](std::string fileName, int x, int y, int indexH, int indexL) {
            return Checked("display_image_file", &BuildDisplayImageFat,
                           DisplayImageFatPanel{std::move(fileName), x, y, indexH, indexL});
        },
        A("file_name"), A("x") = 0, A("y") = 0, A("index_h") = 0, A("index_l") = 0);
    m.def(
        "erase_file",
        [](std::string name) {
            // Only describes the erasure: Made builds the bytes to see whether they can be made,
            // and the file stays until the command is sent.
            return Made("erase_file", [name](int) { return Plain(BuildEraseFat(name)); });
        },
        A("name"));
    m.def(
        "run_program_file",
        [](std::string name) {
            return Made("run_program_file",
                        [name](int) { return Plain(BuildRunProgramFat(name)); });
        },
        A("name"));
    m.def(
        "copy_screen_to_file",
        [](std::string fileName, int x, int y, int width, int height) {
            return Checked("copy_screen_to_file", &BuildCopyScreenFat,
                           CopyScreenFatPanel{x, y, width, height, std::move(fileName)});
        },
        A("file_name"), A("x") = 0, A("y") = 0, A("width") = 50, A("height") = 1);
    m.def(
        "set_address",
        [](long addH, long addL) {
            return Made("set_address", [=](int) { return Plain(BuildSetAddress(addH, addL)); });
        },
        A("add_h"), A("add_l"));
    m.def("read_byte",
          [] { return Made("read_byte", [](int) { return Plain(BuildReadByte()); }); });
    m.def(
        "write_byte",
        [](std::string text) {
            return Made("write_byte", [text](int) { return BuildWriteByte(text); });
        },
        A("character"));
    m.def(
        "execute_program",
        [](long addH, long addL) {
            return Made("execute_program",
                        [=](int) { return Plain(BuildExecuteProgram(addH, addL)); });
        },
        A("add_h"), A("add_l"));
    m.def(
        "display_object",
        [](long addH, long addL) {
            return Made("display_object",
                        [=](int) { return Plain(BuildDisplayObject(addH, addL)); });
        },
        A("add_h"), A("add_l"));

    // Script control (carried out by the engine on the PC when no module is attached).
    m.def(
        "delay", [](long ms) { return Made("delay", [ms](int) { return Plain(BuildDelay(ms)); }); },
        A("ms"));
    m.def(
        "set_counter",
        [](long value) {
            return Made("set_counter", [value](int) { return Plain(BuildSetCounter(value)); });
        },
        A("value"));
    m.def("decrement_counter", [] {
        return Made("decrement_counter", [](int) { return Plain(BuildDecrementCounter()); });
    });
    m.def(
        "goto",
        [](long addH, long addL) {
            return Made("goto", [=](int) { return Plain(BuildGoto(addH, addL)); });
        },
        A("add_h"), A("add_l"));
    m.def(
        "goto_if_not_zero",
        [](long addH, long addL) {
            return Made("goto_if_not_zero",
                        [=](int) { return Plain(BuildGotoIfNot0(addH, addL)); });
        },
        A("add_h"), A("add_l"));
    m.def("exit_script",
          [] { return Made("exit_script", [](int) { return Plain(BuildExit()); }); });

    m.def("trace_on", [] { return Made("trace_on", [](int) { return Plain(BuildTraceOn()); }); });
    m.def("trace_off",
          [] { return Made("trace_off", [](int) { return Plain(BuildTraceOff()); }); });
    m.def(
        "conditional_goto",
        [](long variable, int op, long data, long addH, long addL) {
            // Checked before the number becomes a CompareOp, so that no value beyond the
            // enumeration reaches the builder. The bound is the last operator: 5 passes and 6 is
            // turned away. One added after NotEqual needs a new bound and message.
            if (op < 0 || op > static_cast<int>(CompareOp::NotEqual))
                throw py::value_error("op is 0 (<) to 5 (<>)");
            return Made("conditional_goto", [=](int) {
                return Plain(
                    BuildConditionalGoto(variable, static_cast<CompareOp>(op), data, addH, addL));
            });
        },
        A("variable"), A("op"), A("data"), A("add_h"), A("add_l"));
    m.def(
        "manipulate_variable",
        [](long variable, int op, long data) {
            if (op < 0 || op > static_cast<int>(VariableOp::Or))
                throw py::value_error("op is 0 (Move) to 15 (Or)");
            return Made("manipulate_variable", [=](int) {
                return Plain(BuildManipulateVariable(variable, static_cast<VariableOp>(op), data));
            });
        },
        A("variable"), A("op"), A("data"));
    m.def(
        "manipulate_string",
        [](int op, long destination, long source, std::string text) {
            if (op < 0 || op > static_cast<int>(StringOp::Compare))
                throw py::value_error("op is 0 (to string) to 4 (compare)");
            return Made("manipulate_string", [=](int) {
                return Plain(
                    BuildManipulateString(static_cast<StringOp>(op), destination, source, text));
            });
        },
        A("op"), A("destination"), A("source"), A("text") = "");
    m.def(
        "read_variable",
        [](long variable, long addH, long addL) {
            return Made("read_variable",
                        [=](int) { return Plain(BuildReadVariable(variable, addH, addL)); });
        },
        A("variable"), A("add_h"), A("add_l"));
    m.def(
        "write_variable",
        [](long variable, long addH, long addL) {
            return Made("write_variable",
                        [=](int) { return Plain(BuildWriteVariable(variable, addH, addL)); });
        },
        A("variable"), A("add_h"), A("add_l"));
    m.def(
        "formatted_variable",
        [](long variable, long column, long row, long font, py::object color) {
            // This builder wants the converted colour itself, not a panel. Its arguments also come
            // in another order: variable leads in Python and ends the list below. Four of them are
            // long, so swapping two would compile.
            const Rgb565 c = ColorToRgb565(ToColor(color));
            return Made("formatted_variable", [=](int) {
                return Plain(BuildFormattedVariable(column, row, font, c, variable));
            });
        },
        A("variable"), A("column") = 0, A("row") = 0, A("font") = 0, A("color") = 0xFFFFFF);
    m.def(
        "read_csv",
        [](const std::string& variables, int mode, bool close, const std::string& delimiter,
           const std::string& fileName) {
            if (mode < 0 || mode > static_cast<int>(CsvReadMode::Last))
                throw py::value_error("mode is 0 (first) to 3 (last)");
            // [=] copies the strings although they arrive as references, so the command keeps its
            // own text after the call. file_name is required but stands after optional arguments,
            // so it is normally given by keyword.
            return Made("read_csv", [=](int) {
                return Refusable(BuildReadCsv(variables, static_cast<CsvReadMode>(mode), close,
                                              delimiter, fileName));
            });
        },
        A("variables"), A("mode") = 0, A("close") = false, A("delimiter") = ",", A("file_name"));
    m.def(
        "write_csv",
        [](const std::string& variables, int mode, bool close, const std::string& delimiter,
           const std::string& fileName) {
            if (mode < 0 || mode > static_cast<int>(CsvWriteMode::Append))
                throw py::value_error("mode is 0 (new) or 1 (append)");
            return Made("write_csv", [=](int) {
                return Refusable(BuildWriteCsv(variables, static_cast<CsvWriteMode>(mode), close,
                                               delimiter, fileName));
            });
        },
        A("variables"), A("mode") = 0, A("close") = false, A("delimiter") = ",", A("file_name"));

    // Display control, scrolling, the pointer.
    m.def(
        "indent",
        [](bool allLines) {
            return Made("indent", [=](int) { return Plain(BuildIndent(allLines)); });
        },
        A("all_lines") = false);
    m.def(
        "new_image_format",
        [](bool on) {
            // As "touch_enable": the panel's toggle is down for "off".
            return Made("new_image_format", [=](int) { return Plain(BuildNewImageFormat(!on)); });
        },
        A("on") = true);
    m.def(
        "scroll",
        [](const std::string& action) {
            // Pairs the Python spelling with the enumerator. The order of the rows does not
            // matter, because each holds its own value. A new action needs a row here and a word
            // in the message below.
            static const std::pair<const char*, ScrollAction> kActions[] = {
                {"enable", ScrollAction::Enable},
                {"disable", ScrollAction::Disable},
                {"left", ScrollAction::Left},
                {"right", ScrollAction::Right}};
            // name is a plain pointer, but action is a std::string, so == compares the text. v =
            // value copies the enumerator into the command, which outlives the loop's names.
            for (const auto& [name, value] : kActions)
                if (action == name)
                    return Made("scroll", [v = value](int) { return Plain(BuildScroll(v)); });
            throw py::value_error("scroll is \"enable\", \"disable\", \"left\" or \"right\"");
        },
        A("action"));
    m.def(
        "scroll_speed",
        [](int speed) {
            return Made("scroll_speed", [=](int) { return Plain(BuildScrollSpeed(speed)); });
        },
        A("speed") = kScrollSpeedDefault);
    m.def(
        "volume_step",
        [](const std::string& step) {
            static const std::pair<const char*, VolumeStep> kSteps[] = {
                {"mute", VolumeStep::Mute}, {"unmute", VolumeStep::Unmute},
                {"up", VolumeStep::Up},     {"down", VolumeStep::Down},
                {"up8", VolumeStep::Up8},   {"down8", VolumeStep::Down8}};
            for (const auto& [name, value] : kSteps)
                if (step == name)
                    return Made("volume_step",
                                [v = value](int) { return Plain(BuildVolumeStep(v)); });
            throw py::value_error("step is mute, unmute, up, down, up8 or down8");
        },
        A("step"));
    m.def(
        "pointer_appearance",
        [](bool show, bool solid, bool large, const py::object& color) {
            // The panel keeps its switches as 0 or 1, so the bools are converted one by one:
            // show=True, solid=False, large=True gives {1, 0, 1, colour}.
            PointerAppearancePanel panel{show ? 1 : 0, solid ? 1 : 0, large ? 1 : 0,
                                         ToColor(color)};
            return Made("pointer_appearance",
                        [panel](int) { return Plain(BuildPointerAppearance(panel)); });
        },
        A("show") = false, A("solid") = false, A("large") = false,
        A("color") = ColorArg(PointerAppearancePanel{}.color));
    m.def("pointer_coordinates", [] {
        return Made("pointer_coordinates", [](int) { return Plain(BuildPointerCoordinates()); });
    });
    m.def("bare_dollar",
          [] { return Made("bare_dollar", [](int) { return Plain(BuildBareDollar()); }); });
    m.def("vsync_lock",
          [] { return Made("vsync_lock", [](int) { return Plain(BuildVsyncLock()); }); });

    // Screen blocks to and from card sectors, video.
    m.def(
        "copy_screen_to_card",
        [](long x, long y, long w, long h, long addH, long addL) {
            return Checked("copy_screen_to_card", &BuildCopyScreenToCard,
                           CopyScreenToCardPanel{x, y, w, h, addH, addL});
        },
        A("x") = 0, A("y") = 0, A("width") = 50, A("height") = 20, A("add_h") = 0, A("add_l") = 0);
    m.def(
        "copy_card_to_screen",
        [](long x, long y, long w, long h, long addH, long addL, bool v2Images) {
            // y defaults to 40 here but to 0 in copy_screen_to_card. With the defaults, rows 0 to
            // 19 are copied out and come back at rows 40 to 59, below their source instead of over
            // it.
            return Checked("copy_card_to_screen", &BuildCopyCardToScreen,
                           CopyCardToScreenPanel{x, y, w, h, addH, addL, v2Images});
        },
        A("x") = 0, A("y") = 40, A("width") = 50, A("height") = 20, A("add_h") = 0, A("add_l") = 0,
        A("v2_images") = false);
    m.def(
        "play_video",
        [](long x, long y, long w, long h, long delay, long frames, long addH, long addL,
           bool v2Images, bool dma) {
            // Ten values go in by position, with delay and frames between the size and the
            // address. The defaults below are written out here rather than read from a
            // PlayVideoPanel, so a default changed there does not reach Python.
            return Checked("play_video", &BuildPlayVideo,
                           PlayVideoPanel{x, y, w, h, delay, frames, addH, addL, v2Images, dma});
        },
        A("x") = 0, A("y") = 0, A("width") = 70, A("height") = 50, A("delay") = 10,
        A("frames") = 607, A("add_h") = 0, A("add_l") = 4096, A("v2_images") = false,
        A("dma") = false);
}

} // namespace

// Runs when Python imports the module. The application is set up before a Link can be made, and
// Q7Error before the types that take it as their base. An exception thrown in here makes the
// import fail.
PYBIND11_MODULE(_q7trellon, m) {
    m.doc() = "The compiled core of the q7trellon package";
    EnsureApplication();
    g_q7Error =
        PyErr_NewExceptionWithDoc("q7trellon.Q7Error", "A failure of the tool", nullptr, nullptr);
    g_refused = PyErr_NewExceptionWithDoc("q7trellon.Refused",
                                          "A command the tool refuses to build, with its message",
                                          g_q7Error.ptr(), nullptr);
    g_linkError = PyErr_NewExceptionWithDoc(
        "q7trellon.LinkError", "The link could not be opened or used", g_q7Error.ptr(), nullptr);
    g_linkDropped = PyErr_NewExceptionWithDoc(
        "q7trellon.LinkDropped",
        "The link dropped under an operation and was waited for (reconnect=): `reconnected` "
        "says whether it came back, `seconds` how long the wait took",
        g_linkError.ptr(), nullptr);
    // A creation that fails returns null and leaves a Python error set. Throwing error_already_set
    // carries that error out of the import.
    if (!g_q7Error || !g_refused || !g_linkError || !g_linkDropped)
        throw py::error_already_set();
    // The attribute takes a reference of its own. The first one, from the creation, is kept for
    // good, so the handles above stay valid even if Python deletes the attribute.
    m.attr("Q7Error") = g_q7Error;
    m.attr("Refused") = g_refused;
    m.attr("LinkError") = g_linkError;
    m.attr("LinkDropped") = g_linkDropped;

    py::class_<LinkTransaction>(m, "Transaction")
        .def_readonly("outcome", &LinkTransaction::outcome)
        .def_property_readonly("reply", [](const LinkTransaction& t) { return ToBytes(t.reply); })
        .def_readonly("seconds", &LinkTransaction::seconds)
        .def_readonly("failed", &LinkTransaction::failed)
        .def_readonly("module_asked", &LinkTransaction::moduleAsked)
        .def_readonly("log_line", &LinkTransaction::logLine)
        .def_property_readonly("unrequested",
                               [](const LinkTransaction& t) { return ToBytes(t.unrequested); })
        .def("__repr__", [](const LinkTransaction& t) {
            return "<Transaction " + t.outcome + " " + std::to_string(t.seconds) + " s>";
        });

    // buffer_protocol() is needed for the def_buffer at the end, which lets numpy look at the
    // pixels without a copy. That view points into the image's own rgb, so rgb must not be resized
    // once Python holds the Image.
    py::class_<PyImage>(m, "Image", py::buffer_protocol())
        .def(py::init([](int width, int height, const py::bytes& rgb) {
                 PyImage image;
                 image.image.width = width;
                 image.image.height = height;
                 image.image.rgb = FromBytes(rgb);
                 // Negative sizes are tested first, as the cast would turn -1 into a huge number.
                 // A 2 x 2 picture needs exactly 2 * 2 * 3 = 12 bytes, and 0 x 0 with empty bytes
                 // is accepted.
                 if (width < 0 || height < 0 ||
                     image.image.rgb.size() != static_cast<std::size_t>(width) * height * 3)
                     throw py::value_error("rgb must hold width * height * 3 bytes");
                 return image;
             }),
             py::arg("width"), py::arg("height"), py::arg("rgb"))
        .def_property_readonly("width", [](const PyImage& i) { return i.image.width; })
        .def_property_readonly("height", [](const PyImage& i) { return i.image.height; })
        .def_property_readonly("rgb", [](const PyImage& i) { return ToBytes(i.image.rgb); })
        .def(
            "pixel",
            [](const PyImage& i, int x, int y) {
                if (x < 0 || y < 0 || x >= i.image.width || y >= i.image.height)
                    throw py::index_error("pixel outside the picture");
                // The offset is computed in size_t. In a picture 320 wide, pixel (5, 2) starts at
                // (2 * 320 + 5) * 3 = 1935, with red, green and blue in the bytes from there on.
                const std::size_t at = (static_cast<std::size_t>(y) * i.image.width + x) * 3;
                return py::make_tuple(i.image.rgb[at], i.image.rgb[at + 1], i.image.rgb[at + 2]);
            },
            py::arg("x"), py::arg("y"))
        .def("save_png",
             [](const PyImage& i, const py::object& path) {
                 if (const Status s = SavePng(PathArg(path), i.image); !s)
                     Raise(g_q7Error, s.Message());
             })
        .def("save_bmp",
             [](const PyImage& i, const py::object& path) {
                 if (const Status s = SaveBmp(PathArg(path), i.image); !s)
                     Raise(g_q7Error, s.Message());
             })
        .def("__eq__",
             [](const PyImage& a, const PyImage& b) {
                 // The sizes are compared as well because the bytes alone are not enough: black
                 // pictures of 2 x 3 and 3 x 2 hold the same 18 zeros. There is no tolerance here;
                 // compare_screens takes one.
                 return a.image.width == b.image.width && a.image.height == b.image.height &&
                        a.image.rgb == b.image.rgb;
             })
        .def("__repr__",
             [](const PyImage& i) {
                 return "<Image " + std::to_string(i.image.width) + "x" +
                        std::to_string(i.image.height) + ">";
             })
        .def_buffer([](PyImage& i) {
            // Rows top down, three bytes a pixel: numpy sees (height, width, 3).
            return py::buffer_info(
                i.image.rgb.data(), 1, py::format_descriptor<std::uint8_t>::format(), 3,
                {i.image.height, i.image.width, 3}, {i.image.width * 3, 3, 1}, /*readonly=*/true);
        });

    m.def("load_picture", [](const py::object& path) {
        Result<ScreenImage> loaded = LoadPicture(PathArg(path));
        if (!loaded)
            Raise(g_q7Error, loaded.Message());
        return PyImage{std::move(loaded).Value()};
    });
    m.def(
        "compare_screens",
        [](const PyImage& actual, const PyImage& golden, int tolerance,
           const std::vector<std::tuple<int, int, int, int>>& masks) {
            CompareOptions options;
            options.tolerance = tolerance;
            for (const auto& [x, y, w, h] : masks)
                options.masks.push_back(PixelRect{x, y, w, h});
            const ScreenDifference diff =
                q7::CompareScreens(actual.image.ToRgb(), golden.image.ToRgb(), options);
            const PixelRect& box = diff.box;
            // The order is part of the interface, as Python unpacks it by position: whether the
            // sizes differ, the differing figure, the box as (x, y, width, height) and a picture
            // of the differences.
            return py::make_tuple(diff.sizeDiffers, diff.differing,
                                  py::make_tuple(box.x, box.y, box.width, box.height),
                                  PyImage{ScreenImage::FromRgb(diff.diff)});
        },
        py::arg("actual"), py::arg("golden"), py::arg("tolerance") = 0,
        py::arg("masks") = std::vector<std::tuple<int, int, int, int>>{});

    m.def(
        "list_script",
        [](const py::bytes& script, int deviceClass) {
            const ByteString bytes = FromBytes(script);
            const ScriptListing listing = ListScript(bytes, deviceClass);
            return py::make_tuple(ListingText(listing), listing.problem);
        },
        py::arg("script"), py::arg("device_class") = 0);
    m.def(
        "assemble",
        [](const std::string& text, int deviceClass) {
            const AssembledScript script = AssembleScript(text, deviceClass);
            // Errors are returned as (line, column, message) and not raised, so the caller can
            // show them together and must look at the list before using the bytes. The device
            // class returned is the result's, not the argument echoed back.
            py::list errors;
            for (const AssembleError& e : script.errors)
                errors.append(py::make_tuple(e.line, e.column, e.message));
            return py::make_tuple(ToBytes(script.bytes), script.deviceClass, errors);
        },
        py::arg("text"), py::arg("device_class") = 0);

    py::class_<PyLink>(m, "Link")
        .def(py::init<std::string>(), py::arg("tool_folder"))
        .def("open", &PyLink::Open, py::arg("port"), py::arg("speed"), py::arg("rom"),
             py::arg("extended") = true, py::arg("reconnect") = 0)
        .def("close", &PyLink::Close)
        .def_property_readonly("is_open", [](const PyLink& l) { return l.m_link.IsOpen(); })
        .def("info",
             [](PyLink& l) {
                 l.CheckThread();
                 return InfoDict(l.m_link.Info());
             })
        .def(
            "send_bytes",
            [](PyLink& l, const py::bytes& b, std::optional<int> timeoutMs) {
                // Copied before Wait, because the lambda below runs without the lock and must not
                // read a Python object.
                const ByteString bytes = FromBytes(b);
                if (bytes.empty())
                    Raise(g_refused, "Nothing to send: the command has no bytes");
                return l.Wait([&] { return l.m_link.Send(bytes, timeoutMs); });
            },
            py::arg("command"), py::arg("timeout_ms") = py::none())
        .def(
            "send_command",
            [](PyLink& l, const PyCommand& c, std::optional<int> timeoutMs) {
                // Wait checks this again, but the device class is needed before it, and here
                // Info() should be asked only of an open link in its own thread.
                l.CheckOpen();
                // The command was tried with device class 1 when it was made; here it is built for
                // the class the link reports, so it can still be refused. Nothing has been sent at
                // that point.
                const BuiltCommand built = c.Build(l.m_link.Info().deviceClass);
                // The caller's timeout wins, then the command's own, then whatever Send does
                // without one. With timeout_ms=500 and an override of 3000 it is 500; with None it
                // is 3000; with None and a negative override it stays empty.
                std::optional<int> timeout = timeoutMs;
                if (!timeout && built.timeoutOverrideMs >= 0)
                    timeout = built.timeoutOverrideMs;
                return l.Wait([&] { return l.m_link.Send(built.bytes, timeout); });
            },
            py::arg("command"), py::arg("timeout_ms") = py::none())
        .def("run_script_file",
             [](PyLink& l, const std::string& path) {
                 l.Check(l.Wait([&] { return l.m_link.RunScriptFile(path); }));
             })
        .def("run_script_bytes",
             [](PyLink& l, const py::bytes& b) {
                 const ByteString bytes = FromBytes(b);
                 l.Check(l.Wait([&] { return l.m_link.RunScriptBytes(bytes); }));
             })
        .def("write_card_file",
             [](PyLink& l, const std::string& name, const std::string& path, int block,
                bool append) {
                 l.Check(l.Wait([&] { return l.m_link.WriteCardFile(name, path, block, append); }));
             })
        .def("read_card_file",
             [](PyLink& l, const std::string& name, const std::string& path, int block) {
                 l.Check(l.Wait([&] { return l.m_link.ReadCardFile(name, path, block); }));
             })
        .def("read_sector",
             [](PyLink& l, std::uint32_t sector) {
                 // Read from the inside out: Wait runs the read without the lock, Check takes the
                 // sector out of the Result or raises, and ToBytes copies it with the lock held
                 // again. A negative number does not fit the parameter and is a TypeError before
                 // that.
                 return ToBytes(l.Check(l.Wait([&] { return l.m_link.ReadCardSector(sector); })));
             })
        .def("write_sector",
             [](PyLink& l, std::uint32_t sector, const py::bytes& data) {
                 const ByteString bytes = FromBytes(data);
                 l.Check(l.Wait([&] { return l.m_link.WriteCardSector(sector, bytes); }));
             })
        .def("card_listing",
             [](PyLink& l, const std::string& pattern) {
                 return l.Check(l.Wait([&] { return l.m_link.CardListing(pattern); }));
             })
        .def("screen_from_module",
             [](PyLink& l, std::int64_t start) {
                 l.Check(l.Wait([&] { return l.m_link.ScreenFromModule(start); }));
             })
        .def("panel",
             [](PyLink& l) {
                 // Only the thread is checked and Wait is not used, so a closed link can still be
                 // asked. The picture is an Image of its own, which later drawing on the panel
                 // does not change.
                 l.CheckThread();
                 return PyImage{ScreenImage::FromPanel(l.m_link.Panel())};
             })
        .def_property_readonly("log", [](PyLink& l) { return l.m_link.LogLines(); })
        .def("clear_log", [](PyLink& l) { l.m_link.ClearLog(); })
        .def_property_readonly("messages", [](PyLink& l) { return l.m_link.Messages(); });

    py::module_ cmd = m.def_submodule("cmd", "The command builders, with the panels' defaults");
    // The functions land in the submodule, which keeps names such as string, char or raw apart
    // from the module's own. Command is registered there too, before the functions that return it.
    BindCommands(cmd);
}
