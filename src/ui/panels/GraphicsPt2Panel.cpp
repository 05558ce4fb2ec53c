// The "Graphics Pt2" tab: rectangle, pen style, ellipse, polygon, put and read pixel,
// block copy.
#include "commands/GraphicsCommands.h"
#include "commands/ReplyLines.h"
#include "ui/panels/PanelKit.h"
#include "ui/panels/Panels.h"

#include <QPushButton>
#include <QSpinBox>

#include <array>

namespace q7::ui {
namespace {

using namespace kit;

// Builds the tab's groups, whose click handlers read their controls into a panel struct or command
// at the moment of the click. The shape, put pixel and block copy groups pass a struct through
// BuildChecked to SendBuilt. Pen style and read pixel call the context's Send directly; read pixel
// does so because it needs the returned transaction to write its own log line. No group reads
// another group's controls. The handlers hold the context by reference, so it must outlive the
// page.
QGroupBox* BuildRectangleGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("r", "Groupr", page);
    Form form(group);
    const RectanglePanel defaults;
    const PointSpins start =
        AddPoint(form, group, "Groupr", "Start x:", "Start y:", defaults.start);
    const PointSpins end = AddPoint(form, group, "Groupr", "End x:", "End y:", defaults.end);
    auto* swatch = Swatch(ctx, defaults.color, "Groupr_Color", group);
    form.AddAcross(swatch, Qt::AlignRight);
    auto* button = Button("Draw Rectangle", "Button34", group);
    form.AddAcross(button);
    const auto Button34Click = [&ctx, start, end, swatch] {
        // The corners are passed on as entered; this handler does not sort them, so an end point
        // left of or above the start reaches BuildRectangle in that form.
        const RectanglePanel p{start.Value(), end.Value(), swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildRectangle, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button34Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildPenStyleGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("p - Pen Style", "Groupp_PenStyle", page);
    Form form(group);
    // Choosing an entry sends nothing by itself. The pen style goes out when Set is clicked.
    auto* state = new RadioBox("State", "Groupp_PenStyle_State", {"Solid", "Empty"}, 0, group);
    form.Add({}, state);
    auto* button = Button("Set", "Button89", group);
    form.Add({}, button);
    const auto Button89Click = [&ctx, state] {
        // Only index 1 selects Empty. Any other index, including one that stands for no selection,
        // falls back to Solid.
        ctx.Send(BuildPenStyle(state->ItemIndex() == 1 ? PenStyle::Empty : PenStyle::Solid));
    };
    ctx.OnClick(button, Button89Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildEllipseGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("e", "Groupe", page);
    Form form(group);
    const EllipsePanel defaults;
    const PointSpins centre =
        AddPoint(form, group, "Groupe", "Centre x:", "Centre y:", defaults.centre);
    // A point pair is reused for two lengths: its x box holds the horizontal radius and its y box
    // the vertical one. The click handler unpacks them in the same order.
    const PointSpins radii = AddPoint(
        form, group, "Groupe", "x Radius:", "y Radius:", {defaults.xRadius, defaults.yRadius});
    auto* swatch = Swatch(ctx, defaults.color, "Groupe_Color", group);
    form.AddAcross(swatch, Qt::AlignRight);
    auto* button = Button("Draw ellipse", "Button16", group);
    form.AddAcross(button);
    const auto Button16Click = [&ctx, centre, radii, swatch] {
        const Point r = radii.Value();
        const EllipsePanel p{centre.Value(), r.x, r.y, swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildEllipse, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button16Click);
    // This is the one group on the tab tied to classes 1 and 2; the others are registered under
    // Display.
    ctx.RegisterVisibility(Visible::Class1Or2, group);
    return group;
}

QGroupBox* BuildPolygonGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("g", "Groupg", page);
    Form form(group);
    const PolygonPanel defaults;
    auto* count =
        Spin("SpinEdit129", kPolygonMinVertices, kPolygonMaxVertices, defaults.vertexCount, group);
    form.Add("Vertices:", count);
    // Rows for the maximum number of vertices are created once and stay for the life of the group.
    // The count only enables or disables them, which is why both handlers can keep a plain copy of
    // this array of pointers.
    std::array<PointSpins, kPolygonMaxVertices> vertices{};
    for (int i = 0; i < kPolygonMaxVertices; ++i) {
        // Labels count from 1 while the array counts from 0, so index 0 is shown as x1 and y1.
        const QString n = QString::number(i + 1);
        vertices[static_cast<std::size_t>(i)] =
            AddPoint(form, group, "Groupg", "x" + n + ":", "y" + n + ":",
                     defaults.vertices[static_cast<std::size_t>(i)]);
    }
    auto* swatch = Swatch(ctx, defaults.color, "Groupg_Color", group);
    form.AddAcross(swatch, Qt::AlignRight);
    auto* button = Button("Draw Polygon", "Button106", group);
    form.AddAcross(button);
    // SpinEdit129Change: vertices 4 to n take part, the rest are greyed out.
    QObject::connect(count, &QSpinBox::valueChanged, group, [vertices](int n) {
        // The loop starts at the minimum because the vertices below it take part at every allowed
        // count. With a minimum of 3 and n = 5, indices 3 and 4 (labelled 4 and 5) are enabled and
        // those from index 5 on are disabled.
        for (int i = kPolygonMinVertices; i < kPolygonMaxVertices; ++i) {
            const bool used = i < n;
            vertices[static_cast<std::size_t>(i)].x->setEnabled(used);
            vertices[static_cast<std::size_t>(i)].y->setEnabled(used);
        }
    });
    const auto Button106Click = [&ctx, count, vertices, swatch] {
        PolygonPanel p;
        p.vertexCount = count->value();
        // Every row is copied, greyed-out ones included, with whatever values they still hold.
        // vertexCount is what tells the builder how many of them belong to the polygon.
        for (std::size_t i = 0; i < vertices.size(); ++i)
            p.vertices[i] = vertices[i].Value();
        p.color = swatch->Color();
        SendBuilt(ctx, BuildChecked(&BuildPolygon, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button106Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildPutPixelGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("P - Put Pixel", "GroupP_PutPixel", page);
    Form form(group);
    // The position and colour start from literals here, not from a default PutPixelPanel, so
    // changing that struct's defaults would not alter what this group first shows.
    const PointSpins at = AddPoint(form, group, "GroupP_PutPixel", "x:", "y:", {0, 0});
    auto* swatch = Swatch(ctx, colors::kYellow, "GroupP_PutPixel_Color", group);
    form.AddAcross(swatch, Qt::AlignRight);
    auto* button = Button("Put Pixel", "Button74", group);
    form.AddAcross(button);
    const auto Button74Click = [&ctx, at, swatch] {
        const PutPixelPanel p{at.Value(), swatch->Color()};
        SendBuilt(ctx, BuildChecked(&BuildPutPixel, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button74Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildReadPixelGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("R - Read Pixel", "GroupR_ReadPixel", page);
    Form form(group);
    const PointSpins at = AddPoint(form, group, "GroupR_ReadPixel", "x:", "y:", {0, 0});
    auto* button = Button("Read Pixel", "Button73", group);
    form.AddWide(button);
    const auto Button73Click = [&ctx, at] {
        // The other coordinate groups get their check through BuildChecked. This one sends
        // directly, so it has to call CheckFields itself, and a refusal is shown with nothing
        // sent.
        if (const auto refusal = CheckFields(ReadPixelPanel{at.Value()}, ctx.DeviceClass())) {
            ctx.GetPrompts().Message(*refusal);
            return;
        }
        // The transaction's own line carries no outcome; the colour gets a line of its own.
        const Transaction t =
            ctx.Send(BuildReadPixel({at.Value()}, ctx.DeviceClass()), {.showOutcome = false});
        // A refused transaction has no colour to report, so the handler stops before writing a
        // result line.
        if (t.Refused())
            return;
        // Without a port only the simulator answers, with the two colour bytes.
        const bool answered = t.moduleAsked || t.reply.size() == 2;
        // Once the module was asked, a reply of any length, even an empty one, goes to
        // ReadPixelReplyLine. If it was not asked, only a reply of exactly 2 bytes does; a 1-byte
        // reply, for example, is described by Decoderesp instead.
        ctx.LogLine(answered ? ReadPixelReplyLine(t.reply) : Decoderesp(t));
    };
    ctx.OnClick(button, Button73Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

QGroupBox* BuildBlockCopyGroup(PanelContext& ctx, QWidget* page) {
    auto* group = Group("c - Block copy and Paste", "Groupc_BlockCopyAndPaste", page);
    Form form(group);
    const BlockCopyPanel defaults;
    const QString prefix = "Groupc_BlockCopyAndPaste";
    const PointSpins source = AddPoint(form, group, prefix, "xs:", "ys:", defaults.source);
    // The panel shows the size before the destination; the wire has it the other way.
    const PointSpins size =
        AddPoint(form, group, prefix, "Wid:", "Hig:", {defaults.width, defaults.height});
    const PointSpins destination =
        AddPoint(form, group, prefix, "xd:", "yd:", defaults.destination);
    auto* button = Button("Copy Paste", "Button94", group);
    form.AddWide(button);
    const auto Button94Click = [&ctx, source, size, destination] {
        const Point s = size.Value();
        // The members are filled by position: source, destination, width, height. Source and
        // destination have the same type, so following the screen order by mistake could go
        // unnoticed by the compiler only if those two were swapped.
        const BlockCopyPanel p{source.Value(), destination.Value(), s.x, s.y};
        SendBuilt(ctx, BuildChecked(&BuildBlockCopy, p, ctx.DeviceClass()));
    };
    ctx.OnClick(button, Button94Click);
    ctx.RegisterVisibility(Visible::Display, group);
    return group;
}

} // namespace

// The column numbers run from 0 to 2 to match the three columns requested. The groups are also
// created in this order, which is what Qt's default tab order follows.
void BuildGraphicsPt2Tab(QWidget* page, PanelContext& ctx) {
    Columns columns(page, 3);
    columns.Add(0, BuildRectangleGroup(ctx, page));
    columns.Add(0, BuildPenStyleGroup(ctx, page));
    columns.Add(0, BuildEllipseGroup(ctx, page));
    columns.Add(1, BuildPolygonGroup(ctx, page));
    columns.Add(2, BuildPutPixelGroup(ctx, page));
    columns.Add(2, BuildReadPixelGroup(ctx, page));
    columns.Add(2, BuildBlockCopyGroup(ctx, page));
    columns.Finish();
}

} // namespace q7::ui
