/*
 * Paints the icons for folders, stores and items at run time rather than loading images. A
 * container or message class is matched to one of a few glyphs by case-insensitive prefix: IPF.
 * for folders and IPM. for items. Any class that matches none of them gets the mail glyph. Draw
 * paints the chosen glyph on a transparent 32-pixel pixmap, and folder icons get a manila folder
 * behind the glyph. Every call paints a new pixmap; nothing is cached.
 */
#include "platform/outlook/gui/folder_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace outlook::gui {
namespace {

enum class Glyph { Mail, Contact, Calendar, Task, Note, Store, Lock };

// Case folding covers ASCII A-Z only, by adding 32, so "ipf.contact" matches "IPF.Contact"; a text
// shorter than the prefix never matches.
bool StartsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Draws on a 32 by 32 grid; Qt scales it down for the 16-pixel views.
QPixmap Draw(Glyph glyph, bool folder) {
    QPixmap pixmap(32, 32);
    // A transparent fill lets only the drawn shapes show against the tree's background.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x33, 0x3F, 0x4F);
    if (folder) {
        // A manila folder behind the sign.
        QPainterPath back;
        // The tab is a small shape at the top left, spanning x 2 to 15 and y 6 to 9; it is drawn
        // before the body, so the body, which starts at y=8, covers its lower edge.
        back.moveTo(2, 9);
        back.lineTo(12, 9);
        back.lineTo(15, 6);
        back.lineTo(2, 6);
        back.closeSubpath();
        p.setPen(QPen(QColor(0xB0, 0x86, 0x20), 1));
        p.setBrush(QColor(0xE8, 0xB9, 0x3C));
        p.drawPath(back);
        p.drawRoundedRect(QRectF(2, 8, 28, 20), 2, 2);
    }
    // This is the default outline for the glyphs; Contact, Task, Note, Store and Lock set their
    // own pens.
    p.setPen(QPen(ink, 2));
    switch (glyph) {
        case Glyph::Mail:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 13, 18, 12));
            // The two flap lines run from the envelope's top corners and meet at 17,20, its
            // horizontal centre.
            p.drawLine(QPointF(8, 13), QPointF(17, 20));
            p.drawLine(QPointF(26, 13), QPointF(17, 20));
            break;
        case Glyph::Contact:
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(7, 11, 20, 15), 2, 2);
            p.setBrush(QColor(0x2F, 0x6D, 0xB5));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QRectF(10, 14, 6, 6));
            // Qt measures angles in sixteenths of a degree, so 180 * 16 is a half-turn from 0: the
            // upper half of the ellipse forms the shoulders under the head.
            p.drawPie(QRectF(8.5, 19, 9, 8), 0, 180 * 16);
            p.setPen(QPen(ink, 1.5));
            p.drawLine(QPointF(19, 16), QPointF(25, 16));
            p.drawLine(QPointF(19, 20), QPointF(25, 20));
            break;
        case Glyph::Calendar:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 12, 18, 14));
            p.setBrush(QColor(0xC8, 0x3A, 0x32));
            p.drawRect(QRectF(8, 12, 18, 4));
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            // A 2 by 3 grid of day squares at x 11, 16 and 21 and at y 18.5 and 22.5, below the
            // red header band.
            for (int row = 0; row < 2; ++row) {
                for (int col = 0; col < 3; ++col)
                    p.drawRect(QRectF(11 + col * 5, 18.5 + row * 4, 2.5, 2.5));
            }
            break;
        case Glyph::Task:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 12, 14, 14));
            // Round caps and joins keep the thick check mark from ending in square corners.
            p.setPen(
                QPen(QColor(0x2E, 0x8B, 0x3A), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(11, 18), QPointF(15, 23), QPointF(26, 10)}));
            break;
        case Glyph::Note: {
            QPainterPath note;
            note.moveTo(8, 11);
            note.lineTo(26, 11);
            // The outline cuts the bottom-right corner from 26,21 to 20,27, and the two lines
            // after drawPath draw the fold of that corner.
            note.lineTo(26, 21);
            note.lineTo(20, 27);
            note.lineTo(8, 27);
            note.closeSubpath();
            p.setBrush(QColor(0xFF, 0xE8, 0x6A));
            p.setPen(QPen(QColor(0xA8, 0x8A, 0x10), 1.5));
            p.drawPath(note);
            p.drawLine(QPointF(20, 27), QPointF(20, 21));
            p.drawLine(QPointF(20, 21), QPointF(26, 21));
            break;
        }
        case Glyph::Store:
            // A filing drawer: the personal-folders store.
            p.setBrush(QColor(0x2F, 0x6D, 0xB5));
            p.setPen(QPen(QColor(0x1B, 0x3F, 0x6E), 1.5));
            p.drawRoundedRect(QRectF(4, 5, 24, 23), 3, 3);
            p.setBrush(QColor(0xDD, 0xE8, 0xF5));
            p.drawRect(QRectF(7, 8, 18, 8));
            p.drawRect(QRectF(7, 18, 18, 7));
            p.setBrush(ink);
            p.drawRect(QRectF(13, 11, 6, 2));
            p.drawRect(QRectF(13, 20.5, 6, 2));
            break;
        case Glyph::Lock:
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ink, 3));
            // The shackle is the top half of an ellipse ending at y=12; its legs run to y=15, past
            // the body's top at 14, so they join the body.
            p.drawArc(QRectF(10, 5, 12, 14), 0, 180 * 16);
            p.drawLine(QPointF(10, 12), QPointF(10, 15));
            p.drawLine(QPointF(22, 12), QPointF(22, 15));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xC9, 0x9A, 0x1E));
            p.drawRoundedRect(QRectF(7, 14, 18, 14), 2, 2);
            break;
    }
    return pixmap;
}

Glyph GlyphOfClass(std::string_view cls, bool folder) {
    // The same names are looked up under the folder prefix or the message prefix; for example
    // "IPM.Schedule.Meeting.Request" starts with IPM.Schedule and gets the calendar glyph.
    const std::string_view prefix = folder ? "IPF." : "IPM.";
    auto is = [&](std::string_view name) {
        return StartsWith(cls, std::string(prefix) + std::string(name));
    };
    if (is("Contact") || is("DistList")) return Glyph::Contact;
    if (is("Appointment") || is("Schedule")) return Glyph::Calendar;
    if (is("Task")) return Glyph::Task;
    if (is("StickyNote")) return Glyph::Note;
    return Glyph::Mail;
}

}  // namespace

QIcon FolderIcon(std::string_view containerClass) {
    // Folders pass true twice: once to pick the IPF. prefix and once to draw the folder backdrop.
    return QIcon(Draw(GlyphOfClass(containerClass, true), true));
}

QIcon StoreIcon() {
    // Stores have no class to match and no folder backdrop; the drawer fills most of the grid by
    // itself.
    return QIcon(Draw(Glyph::Store, false));
}

QIcon ItemIcon(std::string_view messageClass) {
    // Items use the IPM. prefix and are drawn without the folder backdrop, so an item and its
    // folder share a glyph but not its frame.
    return QIcon(Draw(GlyphOfClass(messageClass, false), false));
}

QIcon PrivateIcon() {
    // The lock is drawn with no folder behind it, as a separate marker.
    return QIcon(Draw(Glyph::Lock, false));
}

}  // namespace outlook::gui
