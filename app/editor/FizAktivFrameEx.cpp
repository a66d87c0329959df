/*
 * Builds a three-page questionnaire frame in which the operator splits time across effort levels
 * with time pickers: the working day, the rest of a working day's 24 hours, and a weekend day.
 * Each page is a grid of rows, each with a pictogram, a caption and a picker. Pickers are kept in
 * m_Pickers[group][tag] and pictures in m_Images, and each widget also carries its tag so the
 * handlers can find its row. Every picker change reads its group into m_Current. If the total
 * would go over the allowance, the changed picker goes back to its m_Accepted value; otherwise the
 * frame shows the remaining time and enables Next only once nothing remains. Next and Back step
 * through the stacked pages and recompute the page shown, and an event filter turns focus,
 * pointer-move and click events on pickers, pictures and panels into hint text in the bottom
 * panel.
 */
#include "FizAktivFrameEx.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/KeyboardConventions.h"
#include "platform/ui/Tag.h"

namespace {

// Times are day fractions; two of them are equal when they differ by no
// more than this (about 0.01 s).
constexpr double Eps = 1.1920929e-7;

// Every picker holds its hours and minutes plus this one second, which the HH:mm format hides.
// ReadGroup subtracts it, SetBack adds it back, and SetHours and the initial values write it as
// the seconds field.
plat::TDateTime OneSecond()
{
    return plat::encodeTime(0, 0, 1, 0);
}

// 24 hours, one day.
plat::TDateTime FullDay()
{
    return plat::encodeTime(12, 0, 0, 0) + plat::encodeTime(12, 0, 0, 0);
}

// Converts a picker's time, seconds and milliseconds included, to a day fraction, so the
// one-second offset stays in the result.
plat::TDateTime PickerValue(const QTimeEdit* picker)
{
    const QTime t = picker->time();
    return plat::encodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// Inverse of PickerValue: splits a day fraction into a QTime so an accepted value can be written
// back into a picker.
QTime TimeOf(plat::TDateTime value)
{
    int h = 0, m = 0, s = 0, ms = 0;
    plat::decodeTime(value, h, m, s, ms);
    return QTime(h, m, s, ms);
}

// One hint: page is the group index, and tag is the row tag of the picker or picture under focus
// or pointer.
struct HintRow {
    int page;
    int tag;
    const char* text;
};

// HintText scans this table in order and returns the first match for (page, tag). A pair that is
// not listed gives no hint, so the work-day picker (page 0, tag 0) has none.
const HintRow HintTexts[] = {
    {0, 1, "например, копали, рубили или пилили дрова, переносили тяжести: кирпич, стройматериалы, бетон, дерево, другие тяжелые вещи, занимались уборкой навоза"},
    {0, 2, "например, занимались плотницким делом, строительными работами - штукатурили, натирали полы, работали в поле или занимались ремонтом сельскохозяйственной техники"},
    {0, 3, "длительная ходьба, стояние, малярные работы, обслуживание станков, слесарные работы, вождение с/х техники или автомобиля, уход за с/х животными"},
    {0, 4, "сидячая умственная работа за столом, печатание на машинке, конторский труд"},
    {1, 0, "транспорт и ходьба"},
    {1, 1, "например, копали землю, пилили и рубили дрова, переносли тяжести, занимались уборкой навоза, а также плавали, бегали, занимались борьбой, поднимали штангу"},
    {1, 2, "например, занимались плотницким делом, строительными работами - штукатурили, натирали полы, работали в поле или занимались ремонтом с/х тезники, играли в баскетбол, теннис или в другой игровой вид спорта"},
    {1, 3, "длительная ходьба, стояние, малярные работы, обслуживание станков, слесарные работы, вождение с/х техники или автомобиля, уход за с/х животными, ремонт квартиры или дома, садовые работы, волейбол, охота"},
    {1, 4, "сидячая умственная работа за столом, печатание на машинке, конторский труд, рыбалка, прогулки, мытье посуды, приготовление пищи, уборка квартиры, обычные домашние хлопоты"},
    {2, 0, "например, копали, рубили или пилили дрова, переносили тяжести: кирпич, сторйматериалы, бетон, дерево, другие тяжелые вещи, убирали навоз, плавали, бегали, занимались тяжелой атлетикой"},
    {2, 1, "занимались плотницким делом, строительными работами - штукатурили, натирали полы, выполняли полевые с/х работы, ремонтировали с/х технику, занимались игровыми видами спорта - теннис, баскетбол, карате"},
    {2, 2, "длительная ходьба, стояние, малярные работы, обслуживание станков, слесарные работы, вождение с/х техники или автомобиля, уход за с/х животными, ремонт квартиры или дома, садовые работы, волейбол, охота"},
    {2, 3, "сидячая умственная работа за столом, печатание на машинке, конторский труд, рыбалка, прогулки, мытье посуды, приготовление пищи, уборка квартиры, вязание, шитье"},
    {2, 4, ""},
};

// What a row's picture shows.
enum class Effort { Travel, VeryHard, Hard, Moderate, Light, Rest, Sleep };

// Fixed description of one page row. The work-day row has a null caption and picture because
// BuildPage lays it out separately; picker and image are object names.
struct RowSpec {
    const char* caption;
    const char* picker;
    const char* image;
    Effort effort;
};

// The index in each table is the row tag and the second index of m_Pickers and m_Images; the
// constructor's name assignments follow this order.
const RowSpec WorkRows[6] = {
    {nullptr, "dtWorkDay", nullptr, Effort::Rest},
    {"Выполняли очень тяжелую работу", "dtWorkVeryHard", "Image1", Effort::VeryHard},
    {"Выполняли тяжелую работу", "dtWorkHard", "Image2", Effort::Hard},
    {"Выполняли работу средней тяжести", "dtWorkNormal", "Image3", Effort::Moderate},
    {"Выполняли легкую работу", "dtWorkEasy", "Image4", Effort::Light},
    {"Обедали, отдыхали", "dtWorkRest", "Image5", Effort::Rest},
};
const RowSpec OtherRows[6] = {
    {"У Вас ушло на дорогу к месту работы и обратно", "dtOtherPath", "Image6", Effort::Travel},
    {"Вы выполняли очень тяжелую работу", "dtOtherVeryHard", "Image8", Effort::VeryHard},
    {"Вы выполняли тяжелую работу", "dtOtherHard", "Image7", Effort::Hard},
    {"Вы выполняли работу средней тяжести", "dtOtherNormal", "Image9", Effort::Moderate},
    {"Вы выполняли легкую работу", "dtOtherEasy", "Image10", Effort::Light},
    {"Вы отдыхали, включая ночной сон", "dtOtherRest", "Image17", Effort::Sleep},
};
const RowSpec WeekendRows[6] = {
    {"Очень тяжелой работой и/или видами спорта", "dtWeekendVeryHard", "Image11", Effort::VeryHard},
    {"Тяжелой работой и/или видами спорта", "dtWeekendHard", "Image12", Effort::Hard},
    {"Работами и/или видами спорта умеренной тяжести", "dtWeekendNormal", "Image13", Effort::Moderate},
    {"Легкой работой", "dtWeekendEasy", "Image14", Effort::Light},
    {"Отдыхали днем", "dtWeekendRest", "Image15", Effort::Rest},
    {"Спали ночью", "dtWeekendSleep", "Image16", Effort::Sleep},
};
// Indexed by group, so the code treats GroupWork, GroupOther and GroupWeekend as 0, 1 and 2, the
// same order in which the pages are stacked.
const RowSpec* const GroupRows[3] = {WorkRows, OtherRows, WeekendRows};

const char* const WorkDayQuestion =
    "Сколько часов длился Ваш рабочий день, включая обеденные и другие перерывы на отдых?";
const char* const WorkHeading = "Сколько в среднем часов в течение рабочего дня Вы...";
const char* const OtherHeading = "Сколько в среднем часов в оставшееся от работы время...";
const char* const WeekendHeading =
    "А теперь, припомните, пожайлуста, как Вы проводили свои выходные дни в течение прошлой недели и "
    "сколько часов в среднем в эти дни Вы занимались...";
// The runs of spaces are gaps that PlaceRemainLabels covers with the bold hour and minute labels,
// so their width sets the room those labels get.
const char* const RemainText = "Осталось не израсходовано:       часов       минут";
const char* const NextCaption = "Дальше >>";
const char* const PrevCaption = "<< Назад";

// A small pictogram of an effort level: bars for the effort, an arrow for
// travel, a cup for rest, a crescent for sleep.
QPixmap EffortPicture(Effort effort)
{
    // Draws on a transparent 40×40 pixmap, the size BuildPage fixes the picture labels to.
    const int size = 40;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // One colour per Effort value, in the enum's order, because the enum value indexes this array.
    static const QColor colours[] = {QColor(0x5b, 0x8d, 0xd6), QColor(0xc6, 0x28, 0x28), QColor(0xe6, 0x6a, 0x1e),
                                     QColor(0xe0, 0xb0, 0x1a), QColor(0x4c, 0xaf, 0x50), QColor(0x7e, 0x9f, 0xb8),
                                     QColor(0x3f, 0x51, 0xb5)};
    const QColor colour = colours[int(effort)];
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour.lighter(175));
    p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 6, 6);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    auto bars = [&](int filled) {
        for (int i = 0; i < 4; ++i) {
            const qreal h = 7 + i * 6;
            const QRectF bar(7 + i * 7, size - 7 - h, 5, h);
            p.setBrush(i < filled ? colour : colour.lighter(150));
            p.drawRect(bar);
        }
    };
    switch (effort) {
    case Effort::VeryHard: bars(4); break;
    case Effort::Hard: bars(3); break;
    case Effort::Moderate: bars(2); break;
    case Effort::Light: bars(1); break;
    // A right-pointing arrow: a shaft from x 8 to 22, then a head reaching x 33.
    case Effort::Travel: {
        QPainterPath arrow;
        arrow.moveTo(8, 17);
        arrow.lineTo(22, 17);
        arrow.lineTo(22, 11);
        arrow.lineTo(33, 20);
        arrow.lineTo(22, 29);
        arrow.lineTo(22, 23);
        arrow.lineTo(8, 23);
        arrow.closeSubpath();
        p.drawPath(arrow);
        break;
    }
    // A cup: a filled rounded body with an unfilled ring on its right as the handle.
    case Effort::Rest:
        p.drawRoundedRect(QRectF(10, 16, 15, 15), 3, 3);
        p.setPen(QPen(colour, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(23, 19, 7, 7));
        break;
    // A crescent: a 22-pixel disc minus the same disc shifted right and up.
    case Effort::Sleep: {
        QPainterPath moon;
        moon.addEllipse(QRectF(9, 8, 22, 22));
        QPainterPath bite;
        bite.addEllipse(QRectF(16, 4, 22, 22));
        p.drawPath(moon.subtracted(bite));
        break;
    }
    }
    return pixmap;
}

// The tag is the row index that SetBack and the hint lookups later read back from the widget.
QTimeEdit* MakePicker(QWidget* parent, const char* name, int tag, const QTime& initial)
{
    auto* picker = new QTimeEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    plat::setTag(picker, tag);
    picker->setTime(initial);
    return picker;
}

} // namespace

TFizAktiv::TFizAktiv(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FizAktivFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(Panel1);
    auto* main = new QVBoxLayout(Panel1);

    // Pages are added to the stack in build order, so index 0 is work, 1 is other and 2 is
    // weekend; ActivePage and RecalcPage depend on this.
    PageControl1 = new QStackedWidget(Panel1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);
    // BuildPage fills m_Pickers and m_Images for its group and returns the page's inner panel
    // through the reference argument, which is why the Panel2–Panel4 names can only be set
    // afterwards.
    TabSheet3 = BuildPage(GroupWork, Panel2);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet1 = BuildPage(GroupOther, Panel3);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = BuildPage(GroupWeekend, Panel4);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel4->setObjectName(QStringLiteral("Panel4"));

    // The named members are aliases into m_Pickers and m_Images. The work group has no picture at
    // tag 0, so no Image member maps to m_Images[0][0].
    dtWorkDay = m_Pickers[0][0];
    dtWorkVeryHard = m_Pickers[0][1];
    dtWorkHard = m_Pickers[0][2];
    dtWorkNormal = m_Pickers[0][3];
    dtWorkEasy = m_Pickers[0][4];
    dtWorkRest = m_Pickers[0][5];
    dtOtherPath = m_Pickers[1][0];
    dtOtherVeryHard = m_Pickers[1][1];
    dtOtherHard = m_Pickers[1][2];
    dtOtherNormal = m_Pickers[1][3];
    dtOtherEasy = m_Pickers[1][4];
    dtOtherRest = m_Pickers[1][5];
    dtWeekendVeryHard = m_Pickers[2][0];
    dtWeekendHard = m_Pickers[2][1];
    dtWeekendNormal = m_Pickers[2][2];
    dtWeekendEasy = m_Pickers[2][3];
    dtWeekendRest = m_Pickers[2][4];
    dtWeekendSleep = m_Pickers[2][5];
    Image1 = m_Images[0][1];
    Image2 = m_Images[0][2];
    Image3 = m_Images[0][3];
    Image4 = m_Images[0][4];
    Image5 = m_Images[0][5];
    Image6 = m_Images[1][0];
    Image8 = m_Images[1][1];
    Image7 = m_Images[1][2];
    Image9 = m_Images[1][3];
    Image10 = m_Images[1][4];
    Image17 = m_Images[1][5];
    Image11 = m_Images[2][0];
    Image12 = m_Images[2][1];
    Image13 = m_Images[2][2];
    Image14 = m_Images[2][3];
    Image15 = m_Images[2][4];
    Image16 = m_Images[2][5];

    // The frame's own starting values; a host replaces all 18 before the
    // operator sees them.
    SetPicker(dtWorkDay, QTime(9, 0, 1));
    // Like the line above, these times carry the one-second offset (1, 1, 8 and 8 hours).
    // SetPicker blocks timeChanged, so no change handler runs during setup.
    SetPicker(dtWorkRest, QTime(1, 0, 1));
    SetPicker(dtOtherPath, QTime(1, 0, 1));
    SetPicker(dtOtherRest, QTime(8, 0, 1));
    SetPicker(dtWeekendSleep, QTime(8, 0, 1));

    // Remaining time, Back and Next.
    auto* bottom = new QHBoxLayout;
    main->addLayout(bottom);
    pnlRemain = new QLabel(QString::fromUtf8(RemainText), Panel1);
    pnlRemain->setObjectName(QStringLiteral("pnlRemain"));
    pnlRemain->setFrameShape(QFrame::StyledPanel);
    pnlRemain->setContentsMargins(6, 4, 6, 4);
    // Both labels are children of pnlRemain and are positioned over its text by PlaceRemainLabels,
    // not by a layout.
    lbHourRemain = new QLabel(pnlRemain);
    lbHourRemain->setObjectName(QStringLiteral("lbHourRemain"));
    lbMinRemain = new QLabel(pnlRemain);
    lbMinRemain->setObjectName(QStringLiteral("lbMinRemain"));
    for (QLabel* l : {lbHourRemain, lbMinRemain}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
    }
    // Resize events of the panel come back through eventFilter so the two labels can be placed
    // again.
    pnlRemain->installEventFilter(this);
    bottom->addWidget(pnlRemain);
    bottom->addStretch(1);
    btnPrev = new QPushButton(QString::fromUtf8(PrevCaption), Panel1);
    btnPrev->setObjectName(QStringLiteral("btnPrev"));
    // The row keeps the room of "<< Назад" while it is hidden, so the frame,
    // sized once to its content, still holds the whole remaining-time panel
    // once the button appears.
    QSizePolicy keepRoom = btnPrev->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    btnPrev->setSizePolicy(keepRoom);
    btnPrev->hide();
    bottom->addWidget(btnPrev);
    btnNext = new QPushButton(QString::fromUtf8(NextCaption), Panel1);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    // Next starts disabled. The change and recalc handlers enable it only when the remainder is at
    // most Eps.
    btnNext->setEnabled(false);
    bottom->addWidget(btnNext);

    // Hint panel.
    Panel5 = new QFrame(Panel1);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameShape(QFrame::StyledPanel);
    // Keeps the hint panel at least 72 pixels tall whether Label1 holds text or is empty.
    Panel5->setMinimumHeight(72);
    auto* hintLayout = new QVBoxLayout(Panel5);
    Label1 = new QLabel(Panel5);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hintLayout->addWidget(Label1);
    main->addWidget(Panel5);

    // Events.
    for (int group = 0; group < 3; ++group) {
        for (int tag = 0; tag < 6; ++tag) {
            QTimeEdit* picker = m_Pickers[size_t(group)][size_t(tag)];
            // Picks the group's change handler once. The lambda passes the picker as sender, so
            // SetBack can read its tag and revert just that picker.
            void (TFizAktiv::*change)(QObject*) = group == GroupWork ? &TFizAktiv::OnWorkChange
                                                 : group == GroupOther ? &TFizAktiv::OnOtherChange
                                                                       : &TFizAktiv::OnWeekendChange;
            connect(picker, &QTimeEdit::timeChanged, this, [this, picker, change] { (this->*change)(picker); });
            // Focus changes on pickers drive the hint panel. Pictures (null for work tag 0) get
            // mouse tracking so pointer moves arrive without a pressed button.
            picker->installEventFilter(this);
            if (QLabel* image = m_Images[size_t(group)][size_t(tag)]) {
                image->setMouseTracking(true);
                image->installEventFilter(this);
            }
        }
    }
    // Pointer moves over the page panels clear the hint unless a focused picker holds the lock.
    for (QFrame* panel : {Panel2, Panel3, Panel4}) {
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
    }
    // The Show event of the work page runs TabSheet3Show.
    TabSheet3->installEventFilter(this);
    connect(btnNext, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { Button6Click(); });
}

// Lays out one page as a three-column grid of picture, caption (column 1 stretches) and picker.
// The work page puts the work-day question and its picker (tag 0) in row 0, the heading in row 1,
// and tags 1–5 from row 2. The other pages put the heading in row 0 and tags 0–5 from row 1. A
// stretching empty row after the last row keeps all rows at the top.
QWidget* TFizAktiv::BuildPage(int group, QFrame*& panel)
{
    auto* page = new QWidget(PageControl1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    panel = new QFrame(page);
    panel->setFrameShape(QFrame::StyledPanel);
    pageLayout->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(6);

    // Headings span columns 0 and 1, leaving column 2 free for a picker on the same row.
    auto heading = [&](const char* text, int row) {
        auto* label = new QLabel(QString::fromUtf8(text), panel);
        label->setWordWrap(true);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        grid->addWidget(label, row, 0, 1, 2);
        return label;
    };

    const RowSpec* rows = GroupRows[group];
    int gridRow = 0;
    if (group == GroupWork) {
        heading(WorkDayQuestion, gridRow);
        // Starts at 00:00:01, which is zero hours plus the offset.
        m_Pickers[0][0] = MakePicker(panel, rows[0].picker, 0, QTime(0, 0, 1));
        grid->addWidget(m_Pickers[0][0], gridRow, 2);
        ++gridRow;
        heading(WorkHeading, gridRow++);
    } else {
        heading(group == GroupOther ? OtherHeading : WeekendHeading, gridRow++);
    }
    for (int tag = group == GroupWork ? 1 : 0; tag < 6; ++tag, ++gridRow) {
        const RowSpec& row = rows[tag];
        auto* image = new QLabel(panel);
        image->setObjectName(QString::fromLatin1(row.image));
        plat::setTag(image, tag);
        image->setPixmap(EffortPicture(row.effort));
        image->setFixedSize(40, 40);
        m_Images[size_t(group)][size_t(tag)] = image;
        auto* caption = new QLabel(QString::fromUtf8(row.caption), panel);
        caption->setWordWrap(true);
        QTimeEdit* picker = MakePicker(panel, row.picker, tag, QTime(0, 0, 1));
        m_Pickers[size_t(group)][size_t(tag)] = picker;
        grid->addWidget(image, gridRow, 0);
        grid->addWidget(caption, gridRow, 1);
        grid->addWidget(picker, gridRow, 2);
    }
    grid->setRowStretch(gridRow, 1);
    PageControl1->addWidget(page);
    return page;
}

// std::array::at throws std::out_of_range for a group outside 0–2. The returned copy holds
// pointers to the frame's own pickers.
std::array<QTimeEdit*, 6> TFizAktiv::Pickers(int group) const
{
    return m_Pickers.at(size_t(group));
}

int TFizAktiv::ActivePage() const
{
    return PageControl1->currentIndex();
}

// Blocking signals keeps timeChanged from running the change handlers. Values set from code are
// therefore neither checked nor reflected in the remaining time until a recalc runs.
void TFizAktiv::SetPicker(QTimeEdit* picker, const QTime& time)
{
    const QSignalBlocker block(picker);
    picker->setTime(time);
}

// Converts each picker to hours as hour + minute/60 + second/3600, in tag order within each group
// (7:30 gives 7.5). Each array must hold six floats.
void TFizAktiv::GetHours(float work[6], float other[6], float weekend[6]) const
{
    float* out[3] = {work, other, weekend};
    for (int group = 0; group < 3; ++group) {
        for (int tag = 0; tag < 6; ++tag) {
            const QTime t = m_Pickers[size_t(group)][size_t(tag)]->time();
            const long double hours =
                (long double)t.hour() + (long double)t.minute() / 60 + (long double)t.second() / 3600;
            out[group][tag] = static_cast<float>(hours);
        }
    }
}

// Splits each value into whole hours and truncated minutes: 7.75 gives 07:45, and 2.999 gives
// 02:59, not 03:00. Values of 24 or more become 23:59, while zero, negative and NaN values give
// 00:00. Signals are blocked, so no remainder is recomputed here.
void TFizAktiv::SetHours(const float work[6], const float other[6], const float weekend[6])
{
    const float* in[3] = {work, other, weekend};
    for (int group = 0; group < 3; ++group) {
        for (int tag = 0; tag < 6; ++tag) {
            const long double v = in[group][tag];
            int hours = 0;
            int minutes = 0;
            if (v >= 24) {
                hours = 23;
                minutes = 59;
            } else if (v > 0) {
                const long double whole = std::floor(v);
                hours = int(whole);
                minutes = int(std::trunc((v - whole) * 60.0L));
            }
            SetPicker(m_Pickers[size_t(group)][size_t(tag)], QTime(hours, minutes, 1));
        }
    }
}

// ---- Reading, keeping and checking the groups ----

void TFizAktiv::ReadGroup(int group)
{
    // Removes the one-second offset so m_Current holds the plain durations as day fractions;
    // 08:00:01 becomes one third of a day.
    const plat::TDateTime second = OneSecond();
    for (int tag = 0; tag < 6; ++tag)
        m_Current[size_t(group)][size_t(tag)] = PickerValue(m_Pickers[size_t(group)][size_t(tag)]) - second;
}

void TFizAktiv::ReadWork() { ReadGroup(GroupWork); }
void TFizAktiv::ReadOther() { ReadGroup(GroupOther); }
void TFizAktiv::ReadWeekend() { ReadGroup(GroupWeekend); }
// m_Accepted holds the last values that passed the total check, and SetBack restores from it.
void TFizAktiv::KeepWork() { m_Accepted[GroupWork] = m_Current[GroupWork]; }
void TFizAktiv::KeepOther() { m_Accepted[GroupOther] = m_Current[GroupOther]; }
void TFizAktiv::KeepWeekend() { m_Accepted[GroupWeekend] = m_Current[GroupWeekend]; }

// Restores only the picker whose tag the sender carries, adding the offset back; a tag outside 0–5
// changes nothing. Signals stay blocked, so m_Current keeps the rejected values until the next
// read.
void TFizAktiv::SetBack(int group, QObject* sender)
{
    const int tag = plat::tag(sender);
    if (tag < 0 || tag > 5)
        return;
    SetPicker(m_Pickers[size_t(group)][size_t(tag)], TimeOf(m_Accepted[size_t(group)][size_t(tag)] + OneSecond()));
}

namespace {

// Skips index 0, the work-day length, because it is the allowance rather than one of its parts.
plat::TDateTime WorkSum(const std::array<plat::TDateTime, 6>& v)
{
    return v[1] + v[2] + v[3] + v[4] + v[5];
}

plat::TDateTime GroupSum(const std::array<plat::TDateTime, 6>& v)
{
    return v[0] + v[1] + v[2] + v[3] + v[4] + v[5];
}

} // namespace

void TFizAktiv::OnWorkChange(QObject* Sender)
{
    ReadWork();
    const plat::TDateTime day = m_Current[GroupWork][0];
    const plat::TDateTime sum = WorkSum(m_Current[GroupWork]);
    // The Eps test lets a total that exceeds the allowance only by rounding pass as equal.
    if (sum > day && std::fabs(day - sum) > Eps) {
        SetBack(GroupWork, Sender);
        return;
    }
    m_RemainWork = day - sum;
    ShowRemain(m_RemainWork);
    KeepWork();
    btnNext->setEnabled(m_RemainWork <= Eps);
}

// The rest of the working day plus the work-day length must fit in 24 hours, so the work group is
// read too. A 9-hour day leaves 15 hours for tags 0–5 of this group.
void TFizAktiv::OnOtherChange(QObject* Sender)
{
    ReadWork();
    ReadOther();
    const plat::TDateTime day = m_Current[GroupWork][0];
    const plat::TDateTime sum = GroupSum(m_Current[GroupOther]);
    if (sum + day > FullDay() && std::fabs(sum + day - FullDay()) > Eps) {
        SetBack(GroupOther, Sender);
        return;
    }
    m_RemainOther = FullDay() - day - sum;
    ShowRemain(m_RemainOther);
    KeepOther();
    btnNext->setEnabled(m_RemainOther <= Eps);
}

// All six weekend parts together may take at most one full day.
void TFizAktiv::OnWeekendChange(QObject* Sender)
{
    ReadWeekend();
    const plat::TDateTime sum = GroupSum(m_Current[GroupWeekend]);
    if (sum > FullDay() && std::fabs(sum - FullDay()) > Eps) {
        SetBack(GroupWeekend, Sender);
        return;
    }
    m_RemainWeekend = FullDay() - sum;
    ShowRemain(m_RemainWeekend);
    KeepWeekend();
    btnNext->setEnabled(m_RemainWeekend <= Eps);
}

// Recomputes and shows the remainder without checking or reverting, for a page that has just been
// shown. RecalcWork and RecalcOther do not store the values as accepted; RecalcWeekend does.
void TFizAktiv::RecalcWork()
{
    ReadWork();
    m_RemainWork = m_Current[GroupWork][0] - WorkSum(m_Current[GroupWork]);
    ShowRemain(m_RemainWork);
    btnNext->setEnabled(m_RemainWork <= Eps);
}

void TFizAktiv::RecalcOther()
{
    ReadWork();
    ReadOther();
    m_RemainOther = FullDay() - m_Current[GroupWork][0] - GroupSum(m_Current[GroupOther]);
    ShowRemain(m_RemainOther);
    btnNext->setEnabled(m_RemainOther <= Eps);
}

void TFizAktiv::RecalcWeekend()
{
    ReadWeekend();
    m_RemainWeekend = FullDay() - GroupSum(m_Current[GroupWeekend]);
    ShowRemain(m_RemainWeekend);
    KeepWeekend();
    btnNext->setEnabled(m_RemainWeekend <= Eps);
}

// Dispatches on the stacked page index; any other index does nothing.
void TFizAktiv::RecalcPage()
{
    switch (ActivePage()) {
    case 0: RecalcWork(); break;
    case 1: RecalcOther(); break;
    case 2: RecalcWeekend(); break;
    default: break;
    }
}

// Formats the remainder as two-digit hours and minutes: 0.5 days gives 12 and 00, and a quarter
// hour less gives 11 and 45. A date part of 1899-12-31 with hour 0 is shown as hour 24. The labels
// are placed again after each update because their text width can change.
void TFizAktiv::ShowRemain(plat::TDateTime remain)
{
    int year = 0, month = 0, day = 0;
    plat::decodeDate(remain, year, month, day);
    int hours = 0, minutes = 0, seconds = 0, msec = 0;
    plat::decodeTime(remain, hours, minutes, seconds, msec);
    QString hourText;
    if (hours >= 10)
        hourText = QString::number(hours);
    else if (hours == 0 && year == 1899 && month == 12 && day == 31)
        hourText = QStringLiteral("24");
    else
        hourText = QLatin1Char('0') + QString::number(hours);
    const QString minuteText = minutes >= 10 ? QString::number(minutes) : QLatin1Char('0') + QString::number(minutes);
    lbHourRemain->setText(hourText);
    lbMinRemain->setText(minuteText);
    PlaceRemainLabels();
}

// ---- Pages ----

void TFizAktiv::ShowPage(int page)
{
    PageControl1->setCurrentIndex(page);
    // The page shown takes the focus on its first picker, before Next may
    // be disabled under the focus.
    plat::focusFirstControl(PageControl1->currentWidget());
}

// Next: on pages 0 and 1 it moves forward, shows Back and recomputes the new page, which may
// disable Next again. On the last page it only sets m_bFinished.
void TFizAktiv::Button5Click()
{
    const int page = ActivePage();
    if (page < 2) {
        ShowPage(page + 1);
        btnPrev->setVisible(true);
        RecalcPage();
    } else {
        m_bFinished = true;
    }
}

// Back: does nothing on page 0. Otherwise it steps back, resets Next's caption, recomputes the
// page, and hides Back again once page 0 is reached.
void TFizAktiv::Button6Click()
{
    const int page = ActivePage();
    if (page <= 0)
        return;
    ShowPage(page - 1);
    btnNext->setText(QString::fromUtf8(NextCaption));
    RecalcPage();
    if (ActivePage() == 0)
        btnPrev->setVisible(false);
}

// Runs on each Show of the work page. Checking with the work-day picker as sender recomputes the
// remainder and reverts the day length if the parts now exceed it.
void TFizAktiv::TabSheet3Show()
{
    OnWorkChange(dtWorkDay);
    btnNext->setText(QString::fromUtf8(NextCaption));
}

// ---- Hints ----

std::optional<std::string> TFizAktiv::HintText(int page, int tag)
{
    for (const HintRow& row : HintTexts)
        if (row.page == page && row.tag == tag)
            return std::string(row.text);
    return std::nullopt;
}

// Focus on a picker shows its row's hint and locks the panel, so pointer moves over pictures and
// panels leave the text alone until focus leaves. With no hint for the tag, the previous text
// stays but the lock still applies.
void TFizAktiv::HintEnter(int page, QObject* sender)
{
    if (auto text = HintText(page, plat::tag(sender)))
        Label1->setText(QString::fromStdString(*text));
    m_bHintLock = true;
}

void TFizAktiv::HintExit()
{
    Label1->clear();
    m_bHintLock = false;
}

// Shows the hint only while the pointer is strictly inside the picture, at least one pixel from
// each edge (x 1–38 on a 40-pixel picture). On the border or outside the picture the label is
// cleared, so leaving a picture clears its hint.
void TFizAktiv::HintMouseMove(int page, QObject* sender, int x, int y)
{
    if (m_bHintLock)
        return;
    auto* image = qobject_cast<QWidget*>(sender);
    if (!image)
        return;
    if (x > 0 && x < image->width() - 1 && y > 0 && y < image->height() - 1) {
        if (auto text = HintText(page, plat::tag(sender)))
            Label1->setText(QString::fromStdString(*text));
    } else {
        Label1->clear();
    }
}

void TFizAktiv::dtWorkVeryHardEnter(QObject* Sender) { HintEnter(0, Sender); }
void TFizAktiv::dtWorkVeryHardExit(QObject*) { HintExit(); }
void TFizAktiv::OnOtherEnter(QObject* Sender) { HintEnter(1, Sender); }
void TFizAktiv::OnOtherExit(QObject*) { HintExit(); }
void TFizAktiv::OnWeekendEnter(QObject* Sender) { HintEnter(2, Sender); }
void TFizAktiv::OnWeekendExit(QObject*) { HintExit(); }
void TFizAktiv::Image1MouseMove(QObject* Sender, int X, int Y) { HintMouseMove(0, Sender, X, Y); }
void TFizAktiv::OtherMouseMove(QObject* Sender, int X, int Y) { HintMouseMove(1, Sender, X, Y); }
void TFizAktiv::WeekendMouseMove(QObject* Sender, int X, int Y) { HintMouseMove(2, Sender, X, Y); }

// Clicking a picture moves focus to Panel1. When that takes focus from a picker, the picker's
// FocusOut runs HintExit and releases the hint lock.
void TFizAktiv::Image1Click(QObject*) { Panel1->setFocus(Qt::OtherFocusReason); }
void TFizAktiv::Image6Click(QObject*) { Panel1->setFocus(Qt::OtherFocusReason); }
void TFizAktiv::Image11Click(QObject*) { Panel1->setFocus(Qt::OtherFocusReason); }

void TFizAktiv::Panel1MouseMove(QObject*)
{
    if (!m_bHintLock)
        Label1->clear();
}

// Uses pnlRemain's font to measure where each run of spaces in the text starts and ends, then
// sizes each label to cover its gap over the full content height. With left-aligned text,
// lbHourRemain runs from the advance of the text up to and including ':' to where the hours word
// begins. Centre alignment shifts both labels by half the unused width.
void TFizAktiv::PlaceRemainLabels()
{
    // The two labels sit in the gaps of the panel's text.
    const QString text = pnlRemain->text();
    const QString hoursWord = QStringLiteral("часов");
    const int gap1 = text.indexOf(QLatin1Char(':')) + 1;
    const int gap1End = text.indexOf(hoursWord);
    const int gap2 = gap1End + hoursWord.size();
    const int gap2End = text.indexOf(QStringLiteral("минут"));
    const QFontMetrics fm(pnlRemain->font());
    const QRect area = pnlRemain->contentsRect();
    const int x0 = area.left() + [&] {
        if (pnlRemain->alignment() & Qt::AlignHCenter)
            return (area.width() - fm.horizontalAdvance(text)) / 2;
        return 0;
    }();
    auto place = [&](QLabel* label, int from, int to) {
        const int left = x0 + fm.horizontalAdvance(text.left(from));
        const int right = x0 + fm.horizontalAdvance(text.left(to));
        label->setGeometry(left, area.top(), right - left, area.height());
    };
    place(lbHourRemain, gap1, gap1End);
    place(lbMinRemain, gap2, gap2End);
}

// ---- Event routing ----

bool TFizAktiv::eventFilter(QObject* watched, QEvent* event)
{
    // Routes events for the watched pickers, pictures, page panels, work page and remaining-time
    // panel. Events not consumed here go on to QFrame's filter.
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Switching to another window is not leaving the control.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        // Focus on dtOtherRest neither shows a hint nor sets or clears the hint lock.
        if (watched == dtOtherRest)
            break;
        const bool in = event->type() == QEvent::FocusIn;
        for (int group = 0; group < 3; ++group) {
            for (QTimeEdit* picker : m_Pickers[size_t(group)]) {
                if (picker != watched)
                    continue;
                if (group == GroupWork)
                    in ? dtWorkVeryHardEnter(picker) : dtWorkVeryHardExit(picker);
                else if (group == GroupOther)
                    in ? OnOtherEnter(picker) : OnOtherExit(picker);
                else
                    in ? OnWeekendEnter(picker) : OnWeekendExit(picker);
            }
        }
        break;
    }
    case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Pointer moves reaching a page panel clear the hint, subject to the lock.
        if (watched == Panel2 || watched == Panel3 || watched == Panel4) {
            Panel1MouseMove(watched);
            break;
        }
        for (int group = 0; group < 3; ++group) {
            for (QLabel* image : m_Images[size_t(group)]) {
                if (!image || image != watched)
                    continue;
                if (group == GroupWork)
                    Image1MouseMove(image, pos.x(), pos.y());
                else if (group == GroupOther)
                    OtherMouseMove(image, pos.x(), pos.y());
                else
                    WeekendMouseMove(image, pos.x(), pos.y());
                // The move belongs to the picture, not to its page.
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        // Presses and releases on pictures are consumed. They count as a click only when both use
        // the left button on the same picture and the release point lies inside it.
        int group = -1;
        for (int g = 0; g < 3 && group < 0; ++g)
            for (QLabel* image : m_Images[size_t(g)])
                if (image && image == watched)
                    group = g;
        if (group < 0)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress) {
            // Only a left press arms the click, but any press is still consumed.
            if (mouse->button() == Qt::LeftButton)
                m_pressedImage = watched;
            return true;
        }
        auto* image = static_cast<QLabel*>(watched);
        const bool click = m_pressedImage == watched && mouse->button() == Qt::LeftButton &&
                           image->rect().contains(mouse->position().toPoint());
        // Cleared on every release, so each click needs its own press.
        m_pressedImage = nullptr;
        if (click) {
            if (group == GroupWork)
                Image1Click(image);
            else if (group == GroupOther)
                Image6Click(image);
            else
                Image11Click(image);
        }
        return true;
    }
    case QEvent::Show:
        if (watched == TabSheet3)
            TabSheet3Show();
        break;
    // Keeps the hour and minute labels over the text gaps when the panel's size changes.
    case QEvent::Resize:
        if (watched == pnlRemain)
            PlaceRemainLabels();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
