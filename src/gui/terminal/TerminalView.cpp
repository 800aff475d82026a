/*
 * A scroll-area widget that shows a Session's screen model through TerminalPainter and passes
 * keys, selection, clipboard transmission and find on to the session and model. Host output and
 * typed bytes only schedule a repaint. The single-shot timer then runs flushRepaint, which updates
 * the scroll bars, turns the model's damage record into viewport update regions, and clears it.
 * Scroll bar moves feed back into the model's view position and offset; updatingBars_ keeps the
 * bars' own range updates from counting as user scrolls. A find hit moves the view, selects the
 * match and, while the dialog is open, places the caret on it.
 */
#include "gui/terminal/TerminalView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "book/TerminalTypes.h"
#include "gui/terminal/ClipboardTransmitter.h"
#include "gui/terminal/EntryLook.h"
#include "gui/terminal/FindDialog.h"
#include "gui/terminal/KeyboardHandler.h"
#include "gui/terminal/SelectionController.h"
#include "gui/widgets/MessageBox.h"
#include "session/Session.h"
#include "term/Utf8Text.h"

namespace orv::gui {

namespace {

term::ScreenModel& modelOf(session::Session& s) { return s.terminal().screen(); }

}  // namespace

TerminalView::TerminalView(session::Session& session, QWidget* parent)
    : QAbstractScrollArea(parent), session_(session) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // paint fills the whole clip itself, so Qt does not need to erase the viewport first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);

    // Single-shot at kFrameMs, so all receives within one frame share one flushRepaint.
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(kFrameMs);
    connect(&repaintTimer_, &QTimer::timeout, this, &TerminalView::flushRepaint);

    // The geometry callback reads the painter and viewport on each call, so the controller sees
    // font changes and resizes without being told.
    selection_ = new SelectionController(
        modelOf(session_),
        [this] {
            return SelectionController::Geometry{painter_.cellWidth(), painter_.cellHeight(),
                                                 visibleColumns()};
        },
        this);
    // Selection changes are applied at once rather than at the next frame.
    connect(selection_, &SelectionController::changed, this, &TerminalView::flushRepaint);
    connect(selection_, &SelectionController::existsChanged, this, &TerminalView::selectionChanged);

    transmitter_ = new ClipboardTransmitter(
        [this](std::span<const uint8_t> bytes) {
            // Bytes from the transmitter go out as typed input, followed by a scheduled repaint.
            session_.sendTyped(bytes);
            scheduleRepaint();
        },
        this);

    connect(&session_, &session::Session::received, this, &TerminalView::scheduleRepaint);
    connect(&session_, &session::Session::closed, this, [this] {
        // When the session closes, any clipboard transmission still running is cancelled.
        transmitter_->cancel();
        scheduleRepaint();
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TerminalView::onVerticalScroll);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TerminalView::onHorizontalScroll);

    loadLook();
}

TerminalView::~TerminalView() {
    // The dialog's parent is the window, not this view, so the view deletes it here; the QPointer
    // is already null if the dialog closed, since it deletes itself on close.
    if (find_) delete find_.data();
}

// --- look and size -----------------------------------------------------------------------------

QSize TerminalView::cellSize() const { return {painter_.cellWidth(), painter_.cellHeight()}; }

int TerminalView::visibleColumns() const {
    // Only whole cells count: a partial column at the right edge is not shown as a column.
    return std::max(0, viewport()->width() / painter_.cellWidth());
}

void TerminalView::applyEntryLook() {
    book::SessionEntry& entry = session_.terminal().entry();
    // For colour terminal types the entry is changed first, so that loadLook reads the changed
    // colours.
    if (book::isColorType(entry.terminal_type)) forceAnsiColors(entry);
    loadLook();
}

void TerminalView::loadLook() {
    const book::SessionEntry& entry = session_.terminal().entry();
    painter_.setScheme(ColorScheme::forEntry(entry));
    session_.terminal().applyCharset();  // the font's script may have changed the default set
    painter_.setCodePage(term::codePageOf(book::entryCharset(entry)));
    painter_.setFont(fontFromLogFont(entry.font));
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, painter_.scheme().pair().background);
    viewport()->setPalette(pal);
    // The size hint and the scroll ranges depend on the new cell size.
    updateGeometry();
    updateScrollBars();
    viewport()->update();
}

QSize TerminalView::sizeForTerminal() const {
    const term::ScreenModel& m = session_.terminal().screen();
    const int w = painter_.cellWidth(), h = painter_.cellHeight();
    const int frame = 2 * frameWidth();
    const int bar = verticalScrollBar()->sizeHint().width();
    const int hbar = horizontalScrollBar()->sizeHint().height();
    // The width is the columns plus two spare cells, the vertical bar and the frame. The height is
    // one spare row or the horizontal bar, whichever is larger. For example, 24 rows of 16 px with
    // a 15 px bar give max(400, 399) = 400, plus the frame.
    return {(m.columns() + 2) * w + bar + frame,
            std::max((m.rows() + 1) * h, m.rows() * h + hbar) + frame};
}

QSize TerminalView::fittedSize(QSize current) const {
    const term::ScreenModel& m = session_.terminal().screen();
    const QSize want = sizeForTerminal();
    const int w = painter_.cellWidth();
    // Recovers the width of the bar and frame from sizeForTerminal.
    const int bar = want.width() - (m.columns() + 2) * w;  // scroll bar and frame
    QSize fitted = current;
    const int tooHigh = want.height() + m.rows();  // one spare pixel per row, as the fit allows
    // For example, with want 400 and 24 rows, heights from 400 to 424 stay as they are, while 399
    // or 425 become 400.
    if (current.height() < want.height() || current.height() > tooHigh)
        fitted.setHeight(want.height());
    // For example, at 80 columns of 8 px, widths of 664 plus the bar or more become 656 plus the
    // bar.
    if (session_.terminal().entry().resize_mode == 2 &&
        current.width() >= (m.columns() + 3) * w + bar)
        fitted.setWidth(want.width());
    return fitted;
}

void TerminalView::fitFontToArea() {
    const term::ScreenModel& m = session_.terminal().screen();
    // The target cell is the viewport height shared among the rows, and the width shared among 80
    // columns.
    const int cellH = viewport()->height() / std::max(1, m.rows());
    const int cellW = viewport()->width() / 80;  // 80 also at 132 columns
    // An area too small for a 4 px cell leaves the font unchanged.
    if (cellH < 4 || cellW < 2) return;
    QFont font = fontFromLogFont(session_.terminal().entry().font);
    // Tries pixel sizes from the row height (at most 200) down to 4 and keeps the first whose cell
    // fits. If none fits, the loop ends with the font at 4 px.
    for (int px = std::min(cellH, 200); px >= 4; --px) {
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        if (fm.height() + std::max(0, fm.leading()) <= cellH &&
            fm.horizontalAdvance(QChar('M')) <= cellW)
            break;
    }
    painter_.setFont(font);
    updateScrollBars();
    viewport()->update();
}

// --- repaint -----------------------------------------------------------------------------------

void TerminalView::scheduleRepaint() {
    // Starts only when idle, so the first pending change sets when the frame flushes; later calls
    // within the frame do not postpone it.
    if (!repaintTimer_.isActive()) repaintTimer_.start();
}

void TerminalView::flushRepaint() {
    // Stopping the timer keeps a direct call, from selection or scrolling, from leaving a second
    // flush pending.
    repaintTimer_.stop();
    term::ScreenModel& m = modelOf(session_);
    term::Damage& d = m.damage();
    updateScrollBars();
    // A full change, scrolled lines or a view into history repaint everything. Otherwise only the
    // damaged rows, each as a full-width strip, and the caret's old and new cells are repainted.
    if (d.all || d.scrolledUp > 0 || m.scrolledBack()) {
        viewport()->update();
    } else {
        QRegion region;
        const int w = viewport()->width(), h = painter_.cellHeight();
        for (std::size_t row = 0; row < d.rows.size(); ++row)
            if (d.rows[row]) region += QRect(0, static_cast<int>(row) * h, w, h);
        const QRect caret = caretRect();
        if (caret != lastCaret_) {
            region += lastCaret_;
            region += caret;
        }
        if (!region.isEmpty()) viewport()->update(region);
    }
    lastCaret_ = caretRect();
    // Clearing the damage after the update keeps any damage from being applied twice.
    d.clear();
}

std::optional<CaretCell> TerminalView::caretCell() const {
    const term::ScreenModel& m = session_.terminal().screen();
    const int slot = findCaret_ ? findCaret_->slot : m.slotOfRow(m.cursorRow);
    const int ring = m.ringSize();
    // Takes the distance from the view's top slot to the caret's slot modulo the ring and makes it
    // non-negative. For example, ring 1000, viewTop 990 and slot 5 give row 15. A row past the
    // shown rows means the caret is out of view.
    const int row = ((slot - m.viewTop()) % ring + ring) % ring;
    if (row >= m.rows()) return std::nullopt;
    return CaretCell{row, findCaret_ ? findCaret_->column : m.cursorCol};
}

QRect TerminalView::caretRect() const {
    const auto c = caretCell();
    if (!c) return {};
    const term::ScreenModel& m = session_.terminal().screen();
    return painter_.cellRect(c->viewRow, std::min(c->column, m.columns() - 1) - m.hOffset());
}

void TerminalView::paintEvent(QPaintEvent* event) {
    ++paintCount_;
    QPainter p(viewport());
    const term::ScreenModel& m = session_.terminal().screen();
    // The caret is solid only while the view has focus; the focus events repaint its cell.
    painter_.paint(p, event->rect(), m, visibleColumns(), caretCell(), hasFocus());
    // The model can change outside a receive (terminal height, columns): bring the bars along.
    if (verticalScrollBar()->maximum() != m.livePosition() ||
        verticalScrollBar()->value() != m.shownPosition() ||
        horizontalScrollBar()->maximum() != std::max(0, m.columns() - visibleColumns()))
        scheduleRepaint();
}

void TerminalView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// --- scroll bars -------------------------------------------------------------------------------

void TerminalView::updateScrollBars() {
    term::ScreenModel& m = modelOf(session_);
    const int visible = visibleColumns();
    // A wider view (or a narrower terminal) leaves less to scroll: the offset comes back within
    // the new range, so no columns stay hidden on the left with no way back to them.
    const int maxOffset = std::max(0, m.columns() - visible);
    if (m.hOffset() > maxOffset)
        m.scrollHorizontally(term::HorizontalScroll::Thumb, visible, maxOffset);
    // While set, onVerticalScroll and onHorizontalScroll ignore the valueChanged signals that
    // these setters emit.
    updatingBars_ = true;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, m.livePosition());
    v->setPageStep(m.rows());
    v->setValue(m.shownPosition());
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, maxOffset);
    h->setPageStep(std::max(1, visible));
    h->setValue(m.hOffset());
    updatingBars_ = false;
    // Runs on each bar update, so changes of font or terminal size are noticed here.
    noticeTerminalSize();
}

void TerminalView::noticeTerminalSize() {
    const term::ScreenModel& m = session_.terminal().screen();
    const TerminalSize now{cellSize(), m.rows(), m.columns()};
    // Only a real change of cell size, rows or columns emits terminalSizeChanged.
    if (now == terminalSize_) return;
    terminalSize_ = now;
    emit terminalSizeChanged();
}

void TerminalView::onVerticalScroll(int value) {
    if (updatingBars_) return;
    term::ScreenModel& m = modelOf(session_);
    // The model's view moves only when the value differs; either way the whole view is damaged and
    // flushed at once.
    if (value != m.shownPosition()) m.scrollView(term::ViewScroll::Thumb, value);
    m.damage().markAll();
    flushRepaint();
}

void TerminalView::onHorizontalScroll(int value) {
    if (updatingBars_) return;
    term::ScreenModel& m = modelOf(session_);
    if (value != m.hOffset())
        m.scrollHorizontally(term::HorizontalScroll::Thumb, visibleColumns(), value);
    m.damage().markAll();
    flushRepaint();
}

// --- keys --------------------------------------------------------------------------------------

void TerminalView::setKeyboardHandler(KeyboardHandler* keys) {
    keys_ = keys;
    // Before each typed character, the view returns to the live screen.
    if (keys_) keys_->setBeforeCharacter([this] { snapToLive(); });
}

void TerminalView::snapToLive() {
    term::ScreenModel& m = modelOf(session_);
    if (!m.scrolledBack()) return;
    m.snapViewToLive();
    m.damage().markAll();
    scheduleRepaint();
}

bool TerminalView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys belong to the host: only Alt combinations are left to the menus.
        auto* key = static_cast<QKeyEvent*>(event);
        // F10 is kept for the host even with Alt or Meta held.
        if (!(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) ||
            key->key() == Qt::Key_F10) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Backtab are taken here because QWidget::event would otherwise use them to move
        // focus before keyPressEvent runs.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            key->accept();  // never a focus move, even when no key map uses it
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// Returning false keeps the focus in the view.
bool TerminalView::focusNextPrevChild(bool) { return false; }

void TerminalView::keyPressEvent(QKeyEvent* event) {
    if (runDesktopKey(event) || openMenuByMnemonic(event)) return;
    const int vk = KeyboardHandler::virtualKey(*event);
    takenKeys_.removeAll(vk);  // a release missed while the focus was elsewhere
    const bool modifierOnly =
        vk >= 16 && vk <= 18;  // Shift, Ctrl, Alt alone leave the view where it is
    if (keys_ && keys_->keyPress(event)) {
        // Modifier keys alone and keys with no virtual code (0) leave a history view in place;
        // other handled keys snap it back to live.
        if (!modifierOnly && vk != 0) snapToLive();
        event->accept();
        scheduleRepaint();
        return;
    }
    event->ignore();
}

void TerminalView::keyReleaseEvent(QKeyEvent* event) {
    const int vk = KeyboardHandler::virtualKey(*event);
    if (vk != 0 && takenKeys_.contains(vk)) {
        // The window used the press: the release (which sends a mapped key when auto-repeat
        // is off) is not the host's either.
        if (!event->isAutoRepeat()) takenKeys_.removeAll(vk);
        event->accept();
        return;
    }
    if (keys_ && keys_->keyRelease(event)) {
        event->accept();
        scheduleRepaint();
        return;
    }
    event->ignore();
}

void TerminalView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update(caretRect());
}

void TerminalView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    takenKeys_.clear();  // their releases go elsewhere now
    viewport()->update(caretRect());
}

// --- edit menu ---------------------------------------------------------------------------------

bool TerminalView::hasSelection() const { return selection_->exists(); }

QString TerminalView::selectionText() const {
    const std::string bytes = selection_->copyText();
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    if (session_.terminal().screen().unicode())  // UTF-8 mode copies the characters
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Outside UTF-8 mode, each byte is mapped through the painter's current code page.
    for (char c : bytes)
        text.append(QChar(term::toUnicode(static_cast<uint8_t>(c), painter_.codePage())));
    return text;
}

void TerminalView::copySelection() {
    if (!selection_->exists()) return;
    QGuiApplication::clipboard()->setText(selectionText());
}

void TerminalView::selectAll() { selection_->selectAll(); }

QByteArray TerminalView::toHostBytes(const QString& text) const {
    QByteArray bytes;
    bytes.reserve(text.size());
    // Converts character by character: UTF-8 when the terminal is in UTF-8 mode, otherwise a byte
    // of the code page, with '?' for characters it has no byte for.
    for (const char32_t ch : text.toUcs4()) {
        if (ch == 0) break;  // the text ends at its first NUL
        if (session_.terminal().utf8()) {
            std::string utf8;
            term::appendUtf8(utf8, ch);
            bytes.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
            continue;
        }
        const int b = term::fromUnicode(ch, painter_.codePage());
        bytes.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return bytes;
}

void TerminalView::transmitClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    // Text that converts to no bytes, such as text starting with NUL, gets a message instead of
    // being sent.
    if (toHostBytes(data->text()).isEmpty()) {
        MessageRequest message;
        message.text = "No data in the clipboard";
        showMessage(this, message);
        return;
    }
    transmitText(data->text());
}

void TerminalView::transmitText(const QString& text) {
    const QByteArray bytes = toHostBytes(text);
    if (bytes.isEmpty()) return;
    const book::SessionEntry& e = session_.entry();
    term::PacingSettings pacing;
    // Negative delays in the entry count as zero.
    pacing.charDelayMs = std::max<int>(0, e.ascii_char_delay);
    pacing.lineDelayMs = std::max<int>(0, e.ascii_line_delay);
    pacing.stripLf = e.ascii_strip_lf != 0;
    transmitter_->start(bytes.toStdString(), pacing);
}

void TerminalView::clearBuffer() {
    modelOf(session_).clearBuffer();
    modelOf(session_).damage().markAll();
    flushRepaint();
}

// --- find --------------------------------------------------------------------------------------

FindDialog* TerminalView::findDialog() const { return find_.data(); }

void TerminalView::openFind() {
    if (find_) {
        find_->raise();
        find_->activateWindow();
        return;
    }
    find_ = new FindDialog(window());
    // Because the dialog deletes itself on close, find_ becomes null and the next openFind builds
    // a new one.
    find_->setAttribute(Qt::WA_DeleteOnClose);
    find_->setWindowModality(Qt::WindowModal);  // the main window waits; the session keeps running
    connect(find_, &FindDialog::findRequested, this, &TerminalView::onFind);
    connect(find_, &FindDialog::dialogClosed, this, &TerminalView::onFindClosed);
    find_->show();
}

void TerminalView::onFind(const QString& text, bool fromStart) {
    const QByteArray needle = toHostBytes(text);
    term::ScreenModel& m = modelOf(session_);
    const std::string_view view(needle.constData(), static_cast<std::size_t>(needle.size()));
    const term::FindResult r = fromStart ? finder_.find(m, view) : finder_.findNext(m, view);
    // Empty text does not replace lastFind_.
    if (!text.isEmpty()) lastFind_ = text;
    if (r.status == term::FindStatus::NotFound) {
        QApplication::beep();
        emit findStatus("Not found");
        return;
    }
    // Statuses other than Found and NotFound end here without a signal.
    if (r.status != term::FindStatus::Found) return;
    term::revealHit(m, r.hit);
    // The caret follows the hit only while the dialog is open; onFindClosed clears it.
    if (find_) findCaret_ = FindCaret{r.hit.slot, r.hit.column};
    // The match is selected, so it shows (and can be copied) wherever the caret is.
    const int length = static_cast<int>(std::min(view.size(), term::Find::kMaxText));
    selection_->selectSpan(r.hit.slot, r.hit.column,
                           std::min(r.hit.column + length, term::kLineCells));
    emit findStatus({});
    flushRepaint();
}

void TerminalView::findAgain() {
    if (find_ && !find_->textEdit()->text().isEmpty()) {
        onFind(find_->textEdit()->text(), false);
    } else if (!lastFind_.isEmpty()) {
        onFind(lastFind_, false);
    } else {
        openFind();
    }
}

void TerminalView::onFindClosed() {
    // Closing the dialog drops the hit caret and returns the view to the live screen with a full
    // repaint.
    findCaret_.reset();
    modelOf(session_).snapViewToLive();
    modelOf(session_).damage().markAll();
    flushRepaint();
    if (window()) window()->activateWindow();
}

}  // namespace orv::gui
