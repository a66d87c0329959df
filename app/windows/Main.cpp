/*
 * Builds the main window of the questionnaire program and runs its commands: creating, opening and
 * closing a dBase database, the list of questionnaires and the three-page editor, saving,
 * deleting, reports, export and view settings. The window keeps one TSNAnkety that the editor
 * pages write into and read from, and one store (m_pBase) pointed at the folder of the open
 * database. It also keeps a list form that is made when first shown and deleted whenever the
 * database changes. m_bSaved decides whether leaving asks to save, and m_bNewAnkety decides
 * whether a save inserts or updates.
 */
#include "Main.h"

#include <algorithm>
#include <filesystem>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTime>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "About.h"
#include "CommonFrame.h"
#include "Definitions.h"
#include "FizAktivFrameEx.h"
#include "FoodPage.h"
#include "HelpForm.h"
#include "LoadXML.h"
#include "PictureUnit.h"
#include "Ufmexport.h"
#include "ReportHost.h"
#include "Snapplication.h"
#include "ViewSettings.h"
#include "Snanketybase.h"
#include "StoreErrorBox.h"
#include "ufmAnketySelect.h"
#include "ufmXMLOption.h"
#include "platform/core/Clock.h"
#include "platform/core/Convert.h"
#include "platform/core/DateTime.h"
#include "platform/core/Errors.h"
#include "platform/core/OperatorStore.h"
#include "platform/dbase/Database.h"
#include "platform/ui/ErrorBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/KeyboardConventions.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tag.h"

namespace {

// The background of the client panel: the application workspace while no
// database is open, the face colour of buttons while one is.
const QColor clAppWorkSpace(0xAB, 0xAB, 0xAB);
const QColor clBtnFace(0xF0, 0xF0, 0xF0);

const char* const MsgFileExists = "Файл уже существует! Хотите заменить?";
const char* const MsgNoSuchFile = "Файл с таким именем не существует! Выберете другой файл";
const char* const MsgWriteError = "Ошибка записи в базу!";
const char* const MsgDeleteAnkety = "Вы действительно хотите удалить выбранную анкету?";
// Appended to the store's not-found text when the operator is asked whether to insert the vanished
// questionnaire again.
const char* const MsgSaveAsNew =
    "\n\nСохранить её как новую анкету? Всё, что вы ввели, будет записано в базу под новым номером. "
    "Если нет, анкета останется на экране несохранённой.";
const char* const DbFilter = "dBase files|*.dbf|All files|*.*";

// Sets the Qt object name and hands the object back, so an object is created and named in one
// expression.
template <class T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The tool bar's pictures, 22 x 22, in the order of the image list: 0 new,
// 1 edit, 2 delete, 3 report, 5 back to the list, 6 save.
QIcon toolIcon(int image)
{
    // The pixmap starts transparent so only the drawn shapes show. Image 4, and any index not
    // listed below, falls to default and gives an empty icon.
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(QColor(0x40, 0x40, 0x40), 1);
    // The shared sheet for images 0 and 1: a white rectangle with ruled lines at y 6, 9 and 12,
    // since 15 is past the loop's bound of 14.
    auto page = [&] {
        p.setPen(outline);
        p.setBrush(Qt::white);
        // The half-pixel offsets put one-pixel lines on pixel centres, so they stay sharp with
        // antialiasing.
        p.drawRect(QRectF(4.5, 2.5, 12, 16));
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
        for (int y = 6; y <= 14; y += 3)
            p.drawLine(QPointF(7, y + 0.5), QPointF(14, y + 0.5));
    };
    switch (image) {
    case 0: // a new page with a star
        page();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE8, 0xB0, 0x00));
        p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
        break;
    case 1: // a page and a pencil
        page();
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 19), QPointF(19, 8));
        break;
    case 2: // a red cross
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(17, 17));
        p.drawLine(QPointF(17, 5), QPointF(5, 17));
        break;
    case 3: // a bar chart
        p.setPen(outline);
        p.setBrush(QColor(0x30, 0x80, 0x30));
        p.drawRect(QRectF(3.5, 11.5, 4, 8));
        p.setBrush(QColor(0x20, 0x50, 0xB0));
        p.drawRect(QRectF(9.5, 5.5, 4, 14));
        p.setBrush(QColor(0xC0, 0x60, 0x20));
        p.drawRect(QRectF(15.5, 8.5, 4, 11));
        break;
    case 5: // lines of a list and an arrow back
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        // Four list lines, at y 4, 8, 12 and 16.
        for (int y = 4; y <= 16; y += 4)
            p.drawLine(QPointF(9, y), QPointF(20, y));
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 18), QPointF(12, 18));
        p.drawLine(QPointF(2, 18), QPointF(6, 14));
        p.drawLine(QPointF(2, 18), QPointF(6, 21));
        break;
    case 6: // a diskette
        p.setPen(outline);
        p.setBrush(QColor(0x30, 0x50, 0x90));
        p.drawRect(QRectF(3.5, 3.5, 15, 15));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 3.5, 9, 6));
        p.setBrush(QColor(0xD0, 0xD0, 0xD0));
        p.drawRect(QRectF(6.5, 12.5, 9, 6));
        break;
    default:
        break;
    }
    return QIcon(pm);
}

void setPanelColour(QWidget* panel, const QColor& colour)
{
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    panel->setPalette(pal);
}

} // namespace

// ---- Construction ----

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromStdString(g_AppTitle));
    resize(856, 708);
    setMinimumSize(680, 600);

    // The order matters: createClientArea puts ControlBar1, made by createToolBar, at the top of
    // the central column.
    createMenus();
    createToolBar();
    createClientArea();

    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0, 1);
    StatusBar1->setSizeGripEnabled(true);
    setStatusBar(StatusBar1);

    OpenDialog1 = named(new plat::FileDialog(plat::FileDialogKind::Open, this), "OpenDialog1");
    OpenDialog1->defaultExt = "dbf";
    OpenDialog1->filter = DbFilter;
    // The save dialog's starting folder set here is replaced by MenuNewClick each time a database
    // is created.
    SaveDialog1 = named(new plat::FileDialog(plat::FileDialogKind::Save, this), "SaveDialog1");
    SaveDialog1->defaultExt = "dbf";
    SaveDialog1->filter = DbFilter;
    SaveDialog1->initialDir = "Database";

    // Save stays off until an edit marks the questionnaire modified.
    LVTB_Save->setEnabled(false);
    m_pBase = std::make_unique<TSNAnketyBase>();
}

TMainForm::~TMainForm() = default;

void TMainForm::createMenus()
{
    MainMenu1 = named(menuBar(), "MainMenu1");

    N1 = named(MainMenu1->addMenu(QStringLiteral("База данных")), "N1");
    MenuNew = named(N1->addAction(QStringLiteral("Создать базу...")), "MenuNew");
    MenuNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuNewAnkety = named(N1->addAction(QStringLiteral("Новая анкета")), "MenuNewAnkety");
    N1->addSeparator();
    MenuOpen = named(N1->addAction(QStringLiteral("Открыть базу...")), "MenuOpen");
    MenuOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MenuOpenXML = named(N1->addAction(QStringLiteral("Открыть каталог...")), "MenuOpenXML");
    N1->addSeparator();
    MenuSave = named(N1->addAction(QStringLiteral("Сохранить")), "MenuSave");
    MenuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MenuClose = named(N1->addAction(QStringLiteral("Закрыть")), "MenuClose");
    N1->addSeparator();
    MenuExport = named(N1->addMenu(QStringLiteral("Экспорт")), "MenuExport");
    ChemExportMenu = named(
        MenuExport->addAction(QStringLiteral("Потребности в энергии и химический состав по всем анкетам в базе")),
        "ChemExportMenu");
    MenuXMLOption = named(N1->addAction(QStringLiteral("Настройки обмена")), "MenuXMLOption");
    N1->addSeparator();
    MenuExit = named(N1->addAction(QStringLiteral("Выход")), "MenuExit");

    MenuView1 = named(MainMenu1->addMenu(QStringLiteral("Вид")), "MenuView1");
    MenuViewToolBar = named(MenuView1->addAction(QStringLiteral("Панель управления")), "MenuViewToolBar");
    MenuViewHint = named(MenuView1->addAction(QStringLiteral("Подсказка")), "MenuViewHint");
    MenuGoToPic = named(MenuView1->addAction(QStringLiteral("Переходить к картинке")), "MenuGoToPic");
    MenuShowPic = named(MenuView1->addAction(QStringLiteral("Показывать картинку в окне подсказки")), "MenuShowPic");
    // All four view switches start checked; the view settings read in FormCreate decide their real
    // state.
    for (QAction* a : {MenuViewToolBar, MenuViewHint, MenuGoToPic, MenuShowPic}) {
        a->setCheckable(true);
        a->setChecked(true);
    }

    ReportMenu = named(MainMenu1->addMenu(QStringLiteral("Отчеты")), "ReportMenu");
    // Hidden until a database is open: ShowOpenedBase shows it and ShowClosedBase hides it again.
    ReportMenu->menuAction()->setVisible(false);

    N2 = named(MainMenu1->addMenu(QStringLiteral("Помощь")), "N2");
    N8 = named(N2->addAction(QStringLiteral("Справка")), "N8");
    N9 = named(N2->addAction(QStringLiteral("О программе...")), "N9");

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    MenuItem1 = named(PopupMenu1->addAction(QStringLiteral("Новая анкета")), "MenuItem1");
    MenuItem2 = named(PopupMenu1->addAction(QStringLiteral("Редактировать")), "MenuItem2");
    MenuItem3 = named(PopupMenu1->addAction(QStringLiteral("Удалить")), "MenuItem3");
    PopupMenu1->addSeparator();
    N5 = named(PopupMenu1->addAction(QStringLiteral("Базовый отчет")), "N5");
    MenuItem5 = named(PopupMenu1->addAction(QStringLiteral("Анализ результатов")), "MenuItem5");
    // The tags name the report: 1 is the base report, while 2 gets an empty name from
    // ReportNameForTag, so that item runs nothing.
    plat::setTag(N5, 1);
    plat::setTag(MenuItem5, 2);

    // Runs each time the database menu opens, so the export item reflects the list as it is at
    // that moment.
    connect(N1, &QMenu::aboutToShow, this, &TMainForm::N1Click);
    connect(MenuViewToolBar, &QAction::triggered, this, &TMainForm::MenuViewToolBarClick);
    connect(MenuViewHint, &QAction::triggered, this, &TMainForm::MenuViewHintClick);
    connect(MenuGoToPic, &QAction::triggered, this, &TMainForm::MenuGoToPicClick);
    connect(MenuShowPic, &QAction::triggered, this, &TMainForm::MenuShowPicClick);
    connect(MenuNew, &QAction::triggered, this, &TMainForm::MenuNewClick);
    // The menu's command goes straight to ToolNewClick; the tool button and the pop-up item go
    // through LVTB_NewClick, which does the same.
    connect(MenuNewAnkety, &QAction::triggered, this, &TMainForm::ToolNewClick);
    connect(MenuOpen, &QAction::triggered, this, &TMainForm::MenuOpenClick);
    connect(MenuSave, &QAction::triggered, this, &TMainForm::MenuSaveClick);
    connect(MenuClose, &QAction::triggered, this, &TMainForm::MenuCloseClick);
    connect(MenuExit, &QAction::triggered, this, &TMainForm::MenuExitClick);
    connect(ChemExportMenu, &QAction::triggered, this, &TMainForm::ChemExportMenuClick);
    connect(N8, &QAction::triggered, this, &TMainForm::N8Click);
    connect(N9, &QAction::triggered, this, &TMainForm::N9Click);
    connect(MenuOpenXML, &QAction::triggered, this, &TMainForm::MenuOpenXMLClick);
    connect(MenuXMLOption, &QAction::triggered, this, &TMainForm::MenuXMLOptionClick);
    connect(MenuItem1, &QAction::triggered, this, &TMainForm::LVTB_NewClick);
    connect(MenuItem2, &QAction::triggered, this, &TMainForm::LVTB_EditClick);
    connect(MenuItem3, &QAction::triggered, this, &TMainForm::LVTB_DelClick);
    // The sender is passed explicitly so that LVTB_ReportClick can read its tag.
    connect(N5, &QAction::triggered, this, [this] { LVTB_ReportClick(N5); });
    connect(MenuItem5, &QAction::triggered, this, [this] { LVTB_ReportClick(MenuItem5); });
}

void TMainForm::createToolBar()
{
    ControlBar1 = named(new QWidget(this), "ControlBar1");
    auto* dock = new QHBoxLayout(ControlBar1);
    dock->setContentsMargins(0, 0, 0, 0);
    ListViewToolBar = named(new QToolBar(ControlBar1), "ListViewToolBar");
    ListViewToolBar->setIconSize(QSize(22, 22));
    ListViewToolBar->setMovable(false);
    ListViewToolBar->setFloatable(false);
    dock->addWidget(ListViewToolBar);
    // The stretch keeps the tool bar at its own width on the left of the bar.
    dock->addStretch(1);

    auto button = [this](const char* name, int image, const char* hint) {
        auto* b = named(new QToolButton(ListViewToolBar), name);
        b->setIcon(toolIcon(image));
        b->setIconSize(QSize(22, 22));
        b->setFixedSize(29, 28);
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(hint));
        // As on Windows, a tool-bar button never takes the keyboard focus:
        // its commands are in the menus, and a focus left there by a page
        // that changed would let Space start another command.
        b->setFocusPolicy(Qt::NoFocus);
        ListViewToolBar->addWidget(b);
        return b;
    };
    LVTB_New = button("LVTB_New", 0, "Новая анкета");
    LVTB_Edit = button("LVTB_Edit", 1, "Редактировать");
    LVTB_Del = button("LVTB_Del", 2, "Удалить");
    ListViewToolBar->addSeparator();
    LVTB_Save = button("LVTB_Save", 6, "Сохранить");
    ListViewToolBar->addSeparator();
    LVTB_BaseReport = button("LVTB_BaseReport", 3, "Базовый отчет");
    plat::setTag(LVTB_BaseReport, 1);
    ListViewToolBar->addSeparator();
    LVTB_AnketySelect = button("LVTB_AnketySelect", 5, "Назад к списку");

    connect(LVTB_New, &QToolButton::clicked, this, &TMainForm::LVTB_NewClick);
    connect(LVTB_Edit, &QToolButton::clicked, this, &TMainForm::LVTB_EditClick);
    connect(LVTB_Del, &QToolButton::clicked, this, &TMainForm::LVTB_DelClick);
    connect(LVTB_Save, &QToolButton::clicked, this, &TMainForm::LVTB_SaveClick);
    connect(LVTB_AnketySelect, &QToolButton::clicked, this, &TMainForm::LVTB_AnketySelectClick);
    connect(LVTB_BaseReport, &QToolButton::clicked, this, [this] { LVTB_ReportClick(LVTB_BaseReport); });
}

void TMainForm::createClientArea()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(ControlBar1);

    Panel101 = named(new QFrame(central), "Panel101");
    Panel101->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel101->setAutoFillBackground(true);
    // The panel starts in the grey of a window with no database; ShowOpenedBase switches it to the
    // button face.
    setPanelColour(Panel101, clAppWorkSpace);
    column->addWidget(Panel101, 1);
    setCentralWidget(central);

    auto* inside = new QVBoxLayout(Panel101);
    inside->setContentsMargins(0, 0, 0, 0);
    PageControl1 = named(new QTabWidget(Panel101), "PageControl1");
    inside->addWidget(PageControl1);
    // Hidden while the list is shown; ShowEditor brings it up.
    PageControl1->hide();

    // Made without a parent; addTab makes the tab widget their parent.
    TabSheet5 = named(new QWidget, "TabSheet5");
    TabSheet3 = named(new QWidget, "TabSheet3");
    TabSheet4 = named(new QWidget, "TabSheet4");
    PageControl1->addTab(TabSheet5, QStringLiteral("Общая информациия"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Физическая активность"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Частота потребления пищи"));

    CommonFrame = new TCommonFrm(TabSheet5);
    for (QLineEdit* e : {CommonFrame->NumEdit, CommonFrame->FIOEdit, CommonFrame->BirthdayEdit,
                         CommonFrame->HeightEdit, CommonFrame->WeightEdit, CommonFrame->TaliaEdit,
                         CommonFrame->BedroEdit}) {
        // Every text change marks the questionnaire modified, including the changes ShowAnkety and
        // ClearAnkety make. This is why ShowAnkety and ToolNewClick call setSaved after filling or
        // clearing the fields.
        connect(e, &QLineEdit::textChanged, this, [this, e] { AnketyChange(e); });
        // The window filters these fields' keys so that Enter moves on to the next field.
        e->installEventFilter(this);
    }
    for (QRadioButton* r : {CommonFrame->rbtnMan, CommonFrame->rbtnWomen}) {
        connect(r, &QRadioButton::clicked, this, [this, r] { AnketyChange(r); });
        r->installEventFilter(this);
    }
    connect(CommonFrame->btnNext, &QPushButton::clicked, this, &TMainForm::CommonFramebtnNextClick);

    // The activity frame's Next moves the hours into the questionnaire
    // first; the window's handler runs the frame's own Next itself.
    FizAktivFrame = new TFizAktiv(TabSheet3);
    FizAktivFrame->setObjectName(QStringLiteral("FizAktivFrame"));
    // The frame keeps the size of its content; the page centres it.
    FizAktivFrame->resize(FizAktivFrame->sizeHint());
    // Every connection from btnNext to the frame is cut. The frame's own Next then runs only from
    // Frame21btnNextClick, after the hours are copied into the questionnaire.
    disconnect(FizAktivFrame->btnNext, &QPushButton::clicked, FizAktivFrame, nullptr);
    connect(FizAktivFrame->btnNext, &QPushButton::clicked, this, &TMainForm::Frame21btnNextClick);

    auto* foodLayout = new QVBoxLayout(TabSheet4);
    foodLayout->setContentsMargins(4, 4, 4, 4);
    FoodPage = new TFoodPage(m_Ankety, TabSheet4);
    foodLayout->addWidget(FoodPage);
    connect(FoodPage, &TFoodPage::AnketyModified, this, &TMainForm::setModified);
    connect(FoodPage, &TFoodPage::ShowPictures, this, &TMainForm::ShowPictures);
    // The lambda reads m_strAppFolder when called, so it sees the folder set later in FormCreate.
    FoodPage->LoadHintPicture = [this](QLabel* image, int food) {
        return TPictureForm::LoadHintPicture(this, m_strAppFolder, food, image);
    };

    // The layout rule runs whenever the client area or a page changes size.
    for (QWidget* w : {static_cast<QWidget*>(Panel101), TabSheet3, TabSheet5})
        w->installEventFilter(this);
}

// ---- The window ----

void TMainForm::FormCreate()
{
    // The report menu is built once at start, from the names registered for this account at that
    // time.
    BuildReportMenu();
    ReadViewSettings();
    ApplyViewSettings();
    // When the constants cannot be loaded, the box is shown and m_bTerminate tells runVelmar not
    // to start the message loop; the rest of the setup still runs.
    if (!LoadConstants()) {
        plat::messageBox(this, g_MsgConstantsDamaged, g_AppTitle, plat::MB_OK | plat::MB_ICONERROR);
        m_bTerminate = true;
    }
    PageControl1->setCurrentIndex(0);
    // 800 x 600 replaces the constructor's 856 x 708 before the window is centred on the available
    // screen area.
    resize(800, 600);
    FoodPage->SelectGroup(1);
    FoodPage->SelectRow(1);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        move(desk.x() + (desk.width() - width()) / 2, desk.y() + (desk.height() - height()) / 2);
    }
    // The folder current at start becomes the base folder for help, pictures and databases. The
    // trailing slash lets names be appended directly.
    m_strAppFolder = QDir::currentPath().toStdString() + "/";
    // The program starts with no database: commands are off, there is no list and nothing counts
    // as unsaved.
    ShowClosedBase();
}

void TMainForm::FormCanResize()
{
    auto centre = [](QWidget* frame, QWidget* page) {
        if (!frame)
            return;
        // Integer halves, rounded toward zero also when negative.
        frame->move((page->width() - frame->width()) / 2, (page->height() - frame->height()) / 2);
    };
    // A page 600 wide with a frame 700 wide gives x (600 - 700) / 2 = -50, so the frame overhangs
    // both sides equally.
    centre(FizAktivFrame, TabSheet3);
    centre(CommonFrame, TabSheet5);
    // The list form always fills the client panel.
    if (m_pAnketySelect)
        m_pAnketySelect->resize(Panel101->width(), Panel101->height());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && (watched == Panel101 || watched == TabSheet3 || watched == TabSheet5)) {
        FormCanResize();
    } else if (event->type() == QEvent::KeyPress && isEnterField(watched)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Return and the keypad Enter count; EnterPress acts only on the code 13 passed here.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            EnterPress(watched, 13);
    }
    // The base filter lets the event through, so fields still get their keys and pages still get
    // their resizes.
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::isEnterField(const QObject* object) const
{
    const TCommonFrm* f = CommonFrame;
    const QObject* fields[] = {f->NumEdit,    f->FIOEdit,    f->BirthdayEdit, f->rbtnMan, f->rbtnWomen,
                               f->HeightEdit, f->WeightEdit, f->TaliaEdit,    f->BedroEdit};
    // Only these nine controls take part in the Enter order; keys from any other watched object
    // are ignored.
    return std::find(std::begin(fields), std::end(fields), object) != std::end(fields);
}

bool TMainForm::FormClose()
{
    // An unfinished portion edit is committed first so that it counts toward m_bSaved.
    settleEditor();
    // A refusal, or a save that fails, keeps the window open.
    if (!m_bSaved && !AskBeforeDroppingChanges())
        return false;
    // Settings that cannot be written are reported; the window still closes.
    try {
        WriteViewSettings();
    } catch (const plat::Error& e) {
        plat::showException(e);
    }
    // The store goes first and the list is then told it has none, so the list never uses the
    // destroyed store.
    m_pBase.reset();
    if (m_pAnketySelect)
        m_pAnketySelect->setAnketyBase(nullptr);
    g_WeightHints.reset();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Refused until the close rule has run to its end, so an error inside
    // it keeps the window, the database and the questionnaire.
    event->ignore();
    if (FormClose())
        event->accept();
}

void TMainForm::UpdateCaption(const std::string& path)
{
    // An empty path gives the bare title; "Database/a.dbf" gives the title, " - " and that path.
    setWindowTitle(QString::fromStdString(path.empty() ? g_AppTitle : g_AppTitle + " - " + path));
}

void TMainForm::ShowClosedBase()
{
    MenuView1->menuAction()->setVisible(false);
    ReportMenu->menuAction()->setVisible(false);
    ControlBar1->setEnabled(false);
    // Close, new questionnaire, export and save are all off while no database is open.
    for (QAction* a : {MenuClose, MenuNewAnkety, MenuExport->menuAction(), MenuSave})
        a->setEnabled(false);
    for (QToolButton* b : {LVTB_New, LVTB_BaseReport, LVTB_Edit, LVTB_Del, LVTB_Save, LVTB_AnketySelect})
        b->setEnabled(false);
    setPanelColour(Panel101, clAppWorkSpace);
    PageControl1->hide();
    // The list belongs to the database being left; ShowList makes a new one for the next database.
    deleteList();
    // Set to true so no later command asks about a questionnaire of the database that has just
    // gone.
    m_bSaved = true;
    m_strFileName.clear();
}

void TMainForm::ShowOpenedBase()
{
    MenuView1->menuAction()->setVisible(true);
    ReportMenu->menuAction()->setVisible(true);
    ControlBar1->setEnabled(true);
    for (QAction* a : {MenuClose, MenuNewAnkety, MenuExport->menuAction()})
        a->setEnabled(true);
    // Edit and delete are turned on by ShowList; this turns on only new and the base report.
    LVTB_New->setEnabled(true);
    LVTB_BaseReport->setEnabled(true);
    setPanelColour(Panel101, clBtnFace);
    // The activity frame goes back to its first tab for the next questionnaire.
    FizAktivFrame->PageControl1->setCurrentIndex(0);
    ShowList();
}

void TMainForm::ShowList()
{
    MenuSave->setEnabled(false);
    LVTB_Edit->setEnabled(true);
    LVTB_Del->setEnabled(true);
    LVTB_Save->setEnabled(false);
    LVTB_AnketySelect->setEnabled(false);
    // The list is made once per database. Its folder, questionnaire, store and table name are
    // fixed at creation, which is why every change of database calls deleteList first.
    if (!m_pAnketySelect) {
        m_pAnketySelect = new TAnketySelectForm(this, Panel101);
        m_pAnketySelect->setFolder(folderOf(m_strFileName));
        m_pAnketySelect->setAnkety(&m_Ankety);
        m_pAnketySelect->setAnketyBase(m_pBase.get());
        m_pAnketySelect->setFileName(AnketyTableName(m_strFileName));
        m_pAnketySelect->setGeometry(0, 0, Panel101->width(), Panel101->height());
        Panel101->layout()->addWidget(m_pAnketySelect);
    }
    // Edit mode goes off before the list refreshes, so a report run from here uses the selected
    // questionnaire.
    m_bEditMode = false;
    PageControl1->hide();
    m_pAnketySelect->show();
    plat::focusFirstControl(m_pAnketySelect);
    m_pAnketySelect->RefreshList();
}

void TMainForm::ShowEditor()
{
    MenuSave->setEnabled(true);
    LVTB_Edit->setEnabled(false);
    LVTB_Del->setEnabled(false);
    LVTB_AnketySelect->setEnabled(true);
    PageControl1->setCurrentIndex(0);
    PageControl1->show();
    FizAktivFrame->PageControl1->setCurrentIndex(0);
    // Without a list form, only the pages show.
    if (m_pAnketySelect)
        m_pAnketySelect->hide();
    plat::focusFirstControl(TabSheet5);
    m_bEditMode = true;
    // Entering the editor counts as unchanged. The callers that load or clear the questionnaire
    // rely on this.
    setSaved();
}

void TMainForm::deleteList()
{
    delete m_pAnketySelect;
    m_pAnketySelect = nullptr;
}

std::string TMainForm::existingTableFile(const std::string& fileName)
{
    const std::string folder = folderOf(fileName);
    // An empty folder is searched as "./". Only the name after the folder is looked for:
    // "Database/a.dbf" searches for "a.dbf" in "Database/".
    const std::string found = plat::findTableFile(folder.empty() ? std::string("./") : folder,
                                                  fileName.substr(folder.size()));
    if (found.empty())
        return {};
    // The lookup answers a bare name or a full path.
    return found.find('/') == std::string::npos ? folder + found : found;
}

std::string TMainForm::folderOf(const std::string& fileName)
{
    const std::string::size_type slash = fileName.find_last_of('/');
    // The folder keeps its trailing slash. "a.dbf" gives an empty folder.
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

void TMainForm::N1Click()
{
    // Export is offered only from the list and only when it has rows. Without a list form the item
    // keeps its state; while no database is open the whole submenu is off anyway.
    if (m_pAnketySelect)
        ChemExportMenu->setEnabled(!m_bEditMode && m_pAnketySelect->itemCount() > 0);
}

void TMainForm::MenuExitClick()
{
    close();
}

void TMainForm::N9Click()
{
    // The about box is modal and is destroyed when exec returns.
    TAboutForm about(this);
    about.exec();
}

void TMainForm::N8Click()
{
    // The help window is made once and kept; each call reloads the start page and brings the
    // window up.
    if (!m_pHelp)
        m_pHelp = new THelpForm(this);
    m_pHelp->openHelp(m_strAppFolder + g_HelpFile);
    m_pHelp->showOverOwner();
}

// ---- Import and exchange settings ----

void TMainForm::MenuOpenXMLClick()
{
    // The import points the store at the new table at once, so changes of
    // the questionnaire in the editor are settled first, as before a
    // database is opened; a later save could otherwise write them over an
    // imported row of the same ID.
    if (!AskBeforeDroppingChanges())
        return;
    // The import dialog is made once with the store and is kept for later imports.
    if (!m_pLoadXML)
        m_pLoadXML = new TFormLoadXML(this, m_pBase.get());
    if (m_pLoadXML->exec() != QDialog::Accepted)
        return;
    // Changes are dropped only once an import was accepted. After a cancelled import, changes the
    // operator declined still count as pending.
    dropDeclinedChanges();
    deleteList();
    // An empty input folder is the current folder, where the import made
    // the table; the window names it with its folder.
    std::string folder = m_pLoadXML->EditFolder->text().toStdString();
    if (folder.empty())
        folder = QDir::currentPath().toStdString() + "/";
    // The caption and later lookups name the imported table by its folder and g_XMLImportFile.
    m_strFileName = folder + g_XMLImportFile;
    UpdateCaption(m_strFileName);
    ShowOpenedBase();
}

void TMainForm::MenuXMLOptionClick()
{
    if (!m_pXMLOption)
        m_pXMLOption = new TFormXMLOption(this);
    m_pXMLOption->exec();
}

// ---- Modified state ----

void TMainForm::setModified()
{
    m_bSaved = false;
    LVTB_Save->setEnabled(true);
}

// Changes the operator declined to save belong to the database that is
// being left. Once another database is open (or none), saving them later
// would update the row of the same ID in the wrong table, overwriting
// another patient, so they no longer count as pending.
void TMainForm::dropDeclinedChanges()
{
    setSaved();
}

void TMainForm::setSaved()
{
    m_bSaved = true;
    LVTB_Save->setEnabled(false);
}

// ---- Questionnaire editing commands ----

int TMainForm::AskSaveChanges()
{
    return plat::messageBox(this, g_MsgAnketyChanged, g_AppTitle, plat::MB_YESNOCANCEL | plat::MB_ICONWARNING);
}

void TMainForm::settleEditor()
{
    FoodPage->FinishPortionEdit();
}

bool TMainForm::AskBeforeDroppingChanges()
{
    settleEditor();
    if (m_bSaved)
        return true;
    // Yes goes on only if the save succeeds. No goes on with m_bSaved still false, which the
    // caller settles with dropDeclinedChanges once it really leaves. Cancel or closing the box
    // stops the command.
    switch (AskSaveChanges()) {
    case plat::IDYES: return SaveAnkety();
    case plat::IDNO: return true;
    default: return false;
    }
}

void TMainForm::MenuNewClick()
{
    std::string fileName;
    // The loop repeats until a name with no table is chosen or the operator agrees to replace the
    // table there. Each pass asks about unsaved changes again, which after a save finds nothing
    // pending.
    for (;;) {
        if (!AskBeforeDroppingChanges())
            return;
        // The installation is read-only to operators: a new database goes
        // to the operator's own "Database/" folder.
        SaveDialog1->initialDir = plat::pathToWrite(g_DatabaseDir, plat::StoreKind::Data);
        if (!SaveDialog1->execute(this))
            return;
        fileName = SaveDialog1->fileName;
        const std::string existing = existingTableFile(fileName);
        if (existing.empty())
            break;
        if (plat::messageBox(this, MsgFileExists, g_AppTitle, plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) {
            // Under the table's lock: no other operator's statement is
            // under way on it. A table that cannot go keeps the window on
            // the database it has.
            plat::dbRemoveTableFile(existing);
            break;
        }
    }
    // The store is pointed at the new folder before the table is created in it.
    m_pBase->setFolder(folderOf(fileName));
    try {
        m_pBase->CreateTable(AnketyTableName(fileName));
    } catch (...) {
        // The window stays on the database it has, and so does the store:
        // left on the new folder, the next save of the questionnaire being
        // edited, a load or a delete from the list would go to that folder
        // instead.
        m_pBase->setFolder(folderOf(m_strFileName));
        throw;
    }
    // The window takes the new database only once its table exists.
    m_strFileName = fileName;
    // The new database is in place, so changes the operator declined for the old one stop
    // counting.
    dropDeclinedChanges();
    deleteList();
    UpdateCaption(m_strFileName);
    ShowOpenedBase();
}

void TMainForm::MenuOpenClick()
{
    for (;;) {
        if (!AskBeforeDroppingChanges())
            return;
        OpenDialog1->initialDir = plat::pathToRead(m_strAppFolder + g_DatabaseDir, plat::StoreKind::Data);
        if (!OpenDialog1->execute(this))
            return;
        // The loop repeats until the chosen file has a table; a missing file gets a box and the
        // dialog opens again.
        if (!existingTableFile(OpenDialog1->fileName).empty())
            break;
        plat::messageBox(this, MsgNoSuchFile, g_AppTitle, plat::MB_OK | plat::MB_ICONINFORMATION);
    }
    dropDeclinedChanges();
    deleteList();
    // The file name comes from the dialog as chosen, not from the lookup's answer.
    m_strFileName = OpenDialog1->fileName;
    UpdateCaption(m_strFileName);
    ShowOpenedBase();
}

void TMainForm::MenuCloseClick()
{
    if (!AskBeforeDroppingChanges())
        return;
    // The caption loses its path, and ShowClosedBase deletes the list.
    dropDeclinedChanges();
    UpdateCaption({});
    ShowClosedBase();
}

void TMainForm::LVTB_AnketySelectClick()
{
    if (!AskBeforeDroppingChanges())
        return;
    ShowList();
}

void TMainForm::ToolNewClick()
{
    settleEditor();
    // A plain yes/no: No keeps the questionnaire being edited, and unlike AskBeforeDroppingChanges
    // there is no offer to save it.
    if (!m_bSaved &&
        plat::messageBox(this, g_MsgNewAnkety, g_AppTitle, plat::MB_YESNO | plat::MB_ICONWARNING) != plat::IDYES)
        return;
    // The editor is shown before the fields are cleared. setSaved follows because clearing the
    // fields fires their change handlers.
    ShowEditor();
    ClearAnkety();
    setSaved();
    // The next save of this questionnaire inserts a row rather than updating one.
    m_bNewAnkety = true;
}

void TMainForm::LVTB_NewClick()
{
    ToolNewClick();
}

void TMainForm::LVTB_EditClick()
{
    // The list form opens the selected questionnaire; without a list nothing happens.
    if (m_pAnketySelect)
        m_pAnketySelect->EditSelected();
}

void TMainForm::LVTB_SaveClick()
{
    SaveAnkety();
}

void TMainForm::MenuSaveClick()
{
    SaveAnkety();
}

void TMainForm::LVTB_DelClick()
{
    if (!m_pAnketySelect)
        return;
    const int id = m_pAnketySelect->getSelectedID();
    // An ID of 0 means no row is selected.
    if (id == 0)
        return;
    if (plat::messageBox(this, MsgDeleteAnkety, g_AppTitle, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    try {
        m_pBase->Delete(id);
    } catch (const plat::Error& e) {
        // The operator learns what happened and what to do, the detail
        // goes to the log; the list shows the table as it is.
        const std::string why = e.operatorText().empty() ? std::string() : "\n\n" + e.operatorText();
        AnketyWriteError error;
        error.kind = AnketyWriteError::Kind::Refused;
        error.headline = "Ошибка при удалении анкеты";
        error.detail = e.what();
        error.operatorText = "Анкету не удалось удалить." + why
                             + "\n\nПроверьте, что на диске есть свободное место и что у вас есть право записи в папку "
                               "базы данных, затем повторите удаление. Если ошибка повторится, сообщите администратору; "
                               "подробности записаны в файл Error.log.";
        StatusPanel0->setText(QString::fromUtf8(MsgWriteError));
        ShowStoreWriteError(this, error);
    }
    // The list is refreshed after a failure as well as after a success.
    m_pAnketySelect->RefreshList();
}

bool TMainForm::SaveAnkety()
{
    settleEditor();
    // A refused field has already shown its box and taken the focus.
    if (!ValidateAnkety())
        return false;
    bool stored;
    if (m_bNewAnkety) {
        stored = InsertAnkety();
        // The questionnaire stays new until an insert succeeds, so a retry after a failure inserts
        // again.
        if (stored)
            m_bNewAnkety = false;
    } else {
        stored = UpdateAnkety();
        // The questionnaire is no longer in the table (another operator
        // deleted it): nothing of it was written. What is on screen stays
        // there; the operator may store it as a new questionnaire, which
        // it then is until an insert succeeds.
        if (!stored && m_pBase->lastWriteError().kind == AnketyWriteError::Kind::NotFound
            && plat::messageBox(this, m_pBase->lastWriteError().operatorText + MsgSaveAsNew, g_AppTitle,
                                plat::MB_YESNO | plat::MB_ICONWARNING) == plat::IDYES) {
            m_bNewAnkety = true;
            stored = InsertAnkety();
            if (stored)
                m_bNewAnkety = false;
        }
    }
    if (!stored) {
        // The store has let go of the table: the box keeps nobody waiting.
        // A questionnaire not found has had its question already.
        if (m_pBase->lastWriteError().kind != AnketyWriteError::Kind::NotFound)
            ShowStoreWriteError(this, m_pBase->lastWriteError());
        StatusPanel0->setText(QString::fromUtf8(MsgWriteError));
        return false;
    }
    setSaved();
    return true;
}

bool TMainForm::ValidateAnkety()
{
    // The checks short-circuit: the body measures are not applied when the personal data is
    // refused.
    return ApplyPersonalData() && ApplyAntropometry();
}

bool TMainForm::InsertAnkety()
{
    // The store writes the window's own questionnaire, the same object that the editor pages fill.
    return m_pBase->Insert(&m_Ankety);
}

bool TMainForm::UpdateAnkety()
{
    return m_pBase->Update(&m_Ankety);
}

void TMainForm::ClearAnkety()
{
    PageControl1->setCurrentIndex(0);
    // The answers are emptied before the food page goes back to food 1, so
    // the portion rule has nothing of the abandoned questionnaire to refuse.
    m_Ankety.setID(0);
    m_Ankety.getPersonalData()->Clear();
    m_Ankety.getAntropometry()->Clear();
    m_Ankety.getPhisicActivity()->Clear();
    // The answer of every product is cleared.
    for (int i = 0; i < g_ProductCount; ++i)
        m_Ankety.getAnswer(i)->Clear();
    FoodPage->SelectGroup(1);
    FoodPage->SelectRow(1);

    CommonFrame->NumEdit->clear();
    // The number field is cleared first and takes the focus, being the first field of the page.
    CommonFrame->NumEdit->setFocus();
    for (QLineEdit* e : {CommonFrame->FIOEdit, CommonFrame->BirthdayEdit, CommonFrame->HeightEdit,
                         CommonFrame->WeightEdit, CommonFrame->TaliaEdit, CommonFrame->BedroEdit})
        e->clear();

    for (int group : {TFizAktiv::GroupWork, TFizAktiv::GroupOther, TFizAktiv::GroupWeekend})
        for (QTimeEdit* picker : FizAktivFrame->Pickers(group))
            TFizAktiv::SetPicker(picker, QTime(0, 0, 1));

    // A new questionnaire is stamped with today's date and the current time as hh:mm.
    m_Ankety.getPersonalData()->setDateOpr(plat::fullDateToStr(plat::today()));
    m_Ankety.getPersonalData()->setTimeOpr(plat::formatDateTime("hh:mm", plat::now()));
}

void TMainForm::ShowAnkety()
{
    ISNPersonalData* data = m_Ankety.getPersonalData();
    ISNAntropometry* body = m_Ankety.getAntropometry();
    CommonFrame->EditGUID->setText(QString::fromStdString(data->getGD()));
    CommonFrame->NumEdit->setText(QString::fromStdString(plat::intToStr(data->getNum())));
    CommonFrame->FIOEdit->setText(QString::fromStdString(data->getFIO()));
    // The short date as the edit's mask holds it: the text is read back
    // when the questionnaire is saved.
    CommonFrame->BirthdayEdit->setText(TCommonFrm::birthDateText(data->getBirthDate()));
    // Any value other than "М", an empty one included, checks the woman button.
    const bool man = data->getSex() == "М";
    CommonFrame->rbtnMan->setChecked(man);
    CommonFrame->rbtnWomen->setChecked(!man);
    CommonFrame->HeightEdit->setText(QString::fromStdString(plat::intToStr(body->getHeight())));
    // The weight is the one fractional measure, so it goes through floatToStr; the others are
    // whole numbers.
    CommonFrame->WeightEdit->setText(QString::fromStdString(plat::floatToStr(static_cast<long double>(body->getWeight()))));
    CommonFrame->TaliaEdit->setText(QString::fromStdString(plat::intToStr(body->getTalia())));
    CommonFrame->BedroEdit->setText(QString::fromStdString(plat::intToStr(body->getBedro())));
    float work[6], other[6], weekend[6];
    m_Ankety.getPhisicActivity()->getWork(work);
    m_Ankety.getPhisicActivity()->getOther(other);
    m_Ankety.getPhisicActivity()->getWeekend(weekend);
    FizAktivFrame->SetHours(work, other, weekend);
    // The food page shows the answer of the food that is current.
    refreshFoodPage();
    // A loaded questionnaire updates its row on save. setSaved follows because filling the fields
    // fired their change handlers.
    m_bNewAnkety = false;
    setSaved();
}

// ---- Personal-data page ----

void TMainForm::AnketyChange(QObject*)
{
    setModified();
}

void TMainForm::EnterPress(QObject* sender, int key)
{
    if (key != 13)
        return;
    TCommonFrm* f = CommonFrame;
    QWidget* next = nullptr;
    // The sender's tag chooses the next field. At the sex step the checked radio button takes the
    // focus, tag 7 moves to Next, and any other tag leaves the focus where it is.
    switch (plat::tag(sender)) {
    case 0: next = f->FIOEdit; break;
    case 1: next = f->BirthdayEdit; break;
    case 2: next = f->rbtnMan->isChecked() ? static_cast<QWidget*>(f->rbtnMan) : f->rbtnWomen; break;
    case 3: next = f->HeightEdit; break;
    case 4: next = f->WeightEdit; break;
    case 5: next = f->TaliaEdit; break;
    case 6: next = f->BedroEdit; break;
    case 7: next = f->btnNext; break;
    default: break;
    }
    if (next)
        next->setFocus();
}

void TMainForm::CommonFramebtnNextClick()
{
    // The same checks as a save, so the operator cannot leave the first page with a value the
    // questionnaire refuses.
    if (ApplyPersonalData() && ApplyAntropometry())
        showNextPage();
}

void TMainForm::showNextPage()
{
    PageControl1->setCurrentIndex(PageControl1->currentIndex() + 1);
    // The page shown takes the focus on its first control; on the food
    // page that is the frequency of the current food.
    plat::focusFirstControl(PageControl1->currentWidget() == TabSheet4 ? static_cast<QWidget*>(FoodPage->FreqRadioGroup)
                                                                        : PageControl1->currentWidget());
}

bool TMainForm::ApplyPersonalData()
{
    ISNPersonalData* data = m_Ankety.getPersonalData();
    // refuse always returns to the first page and focuses the field, then answers with the button
    // the operator pressed.
    auto refuse = [this](QWidget* field, const char* text, int buttons) {
        PageControl1->setCurrentIndex(0);
        field->setFocus();
        return plat::messageBox(this, text, g_AppTitle, buttons | plat::MB_ICONWARNING);
    };
    // A setter answering 0 has refused the text.
    if (data->setNum(CommonFrame->NumEdit->text().toStdString()) == 0) {
        refuse(CommonFrame->NumEdit, "Неправильный номер!", plat::MB_OK);
        return false;
    }
    // A doubtful name is only a question: Yes keeps it and validation goes on.
    if (data->setFIO(CommonFrame->FIOEdit->text().toStdString()) == 0 &&
        refuse(CommonFrame->FIOEdit, "Правильно ли введено ФИО?", plat::MB_YESNO) != plat::IDYES)
        return false;
    if (data->setBirthDate(CommonFrame->BirthdayEdit->text().toStdString()) == 0) {
        refuse(CommonFrame->BirthdayEdit, "Неправильно введена дата рождения!", plat::MB_OK);
        return false;
    }
    if (data->setSex(CommonFrame->rbtnMan->isChecked() ? "М" : "Ж") == 0) {
        refuse(CommonFrame->rbtnMan, "Неправильно указан пол!", plat::MB_OK);
        return false;
    }
    return true;
}

bool TMainForm::ApplyAntropometry()
{
    ISNAntropometry* body = m_Ankety.getAntropometry();
    // The setters' answers are not looked at, so this step never refuses.
    body->setHeight(CommonFrame->HeightEdit->text().toStdString());
    body->setWeight(CommonFrame->WeightEdit->text().toStdString());
    body->setTalia(CommonFrame->TaliaEdit->text().toStdString());
    body->setBedro(CommonFrame->BedroEdit->text().toStdString());
    return true;
}

// ---- Physical-activity page ----

void TMainForm::Frame21btnNextClick()
{
    // The hours are copied on every press and mark the questionnaire modified even when they are
    // unchanged.
    ApplyPhisicActivity();
    FizAktivFrame->Button5Click();
    // When the frame reports it has finished, the window moves to the food page and clears the
    // flag for the next pass.
    if (FizAktivFrame->m_bFinished) {
        showNextPage();
        FizAktivFrame->m_bFinished = false;
    }
}

void TMainForm::ApplyPhisicActivity()
{
    float work[6], other[6], weekend[6];
    FizAktivFrame->GetHours(work, other, weekend);
    ISNPhisicActivity* activity = m_Ankety.getPhisicActivity();
    activity->setWork(work);
    activity->setOther(other);
    activity->setWeekend(weekend);
    setModified();
}

// ---- Reports ----

void TMainForm::BuildReportMenu()
{
    ::BuildReportMenu(ReportMenu, this, [this](QAction* item) { ReportMenuItemClick(item); });
}

void TMainForm::ReportMenuItemClick(QAction* item)
{
    // The item's caption is the plug-in's registered display name, which is what RunReport looks
    // up.
    runReportOnChoice(item->text().toStdString());
}

void TMainForm::LVTB_ReportClick(QObject* sender)
{
    runReportOnChoice(ReportNameForTag(plat::tag(sender)));
}

void TMainForm::runReportOnChoice(const std::string& name)
{
    // An unfinished portion edit is committed first, so a report on the editor's questionnaire
    // sees it.
    settleEditor();
    // Without a list the selection is 0, and in list mode nothing is loaded or run.
    const int32_t selected = m_pAnketySelect ? m_pAnketySelect->getSelectedID() : 0;
    RunReportOnChoice(name, m_bEditMode, m_Ankety, selected, [this](int32_t id, TSNAnkety& into) {
        ISNAnkety* ankety = &into;
        // The temporary that RunReportOnChoice provides is filled from the open database by its
        // ID.
        m_pBase->Load(id, ankety);
    });
}

// ---- Export ----

void TMainForm::ChemExportMenuClick()
{
    // Export needs an open database and a list with at least one row.
    if (m_strFileName.empty() || !m_pAnketySelect || m_pAnketySelect->itemCount() < 1)
        return;
    // The form reads the rows through the window's export methods below.
    auto form = std::make_unique<TExportForm>(this, *this);
    form->setBase(m_pBase.get());
    // The form is destroyed when Run returns.
    form->Run();
}

std::string TMainForm::exportDatabaseName() const
{
    return m_strFileName;
}

std::string TMainForm::exportBaseFolder() const
{
    return m_strAppFolder;
}

int TMainForm::exportRowCount() const
{
    return m_pAnketySelect ? m_pAnketySelect->itemCount() : 0;
}

int32_t TMainForm::exportRowId(int row) const
{
    // The ID is read back from the list's text; without a list every row answers 0.
    return m_pAnketySelect ? plat::strToInt(m_pAnketySelect->itemSubItem(row, TAnketyListModel::IdSubItem)) : 0;
}

std::string TMainForm::exportRowName(int row) const
{
    return m_pAnketySelect ? m_pAnketySelect->itemSubItem(row, TAnketyListModel::FioSubItem) : std::string();
}

// ---- View settings ----

TViewMenu TMainForm::viewMenu() const
{
    // The four view switches and the tool bar they control, bundled for the settings functions.
    return {MenuViewToolBar, MenuViewHint, MenuGoToPic, MenuShowPic, ListViewToolBar};
}

void TMainForm::ReadViewSettings()
{
    ::ReadViewSettings(viewMenu(), SNApplication());
}

void TMainForm::ApplyViewSettings()
{
    ::ApplyViewSettings(viewMenu(), SNApplication());
}

void TMainForm::WriteViewSettings()
{
    ::WriteViewSettings(viewMenu(), SNApplication());
}

void TMainForm::MenuViewToolBarClick()
{
    ListViewToolBar->setVisible(MenuViewToolBar->isChecked());
}

void TMainForm::MenuViewHintClick()
{
    FoodPage->Memo1->setVisible(MenuViewHint->isChecked());
    // The hint pane's visibility and the application's setting follow the menu item together.
    SNApplication().ShowHints = MenuViewHint->isChecked();
}

void TMainForm::MenuGoToPicClick()
{
    SNApplication().GoToBigPicture = MenuGoToPic->isChecked();
}

void TMainForm::MenuShowPicClick()
{
    SNApplication().ShowHintPicture = MenuShowPic->isChecked();
    // The hint is redrawn at once so that the picture appears or goes without waiting for the next
    // food.
    FoodPage->UpdateHint();
}

// ---- Food page ----

void TMainForm::ShowPictures()
{
    TPictureForm::ShowPictures(this, m_strAppFolder, FoodPage->m_nFood);
}

void TMainForm::refreshFoodPage()
{
    // m_nFood counts from 1 and the answers from 0, so food 1 reads answer 0.
    FoodPage->SetFreqItemIndex(m_Ankety.getAnswer(FoodPage->m_nFood - 1)->getFrequency());
    FoodPage->RepaintGrid();
}
