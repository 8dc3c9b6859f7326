#include "server/Measure.h"
#include "server/Objects.h"
#include "server/Window.h"

#include "files/Save.h"

namespace server {

// ---- Application ---------------------------------------------------------------------------

Application::Application(Lifetime& life) : life_(life) {
    life_.applicationStarted();
    // The window is made now, hidden, but from the message loop: not inside the start, whose
    // reply the client waits for.
    auto hold = std::make_shared<ComPtr<Application>>(ComPtr<Application>::share(this));
    life_.later([hold] { (*hold)->prepareWindow(); });
}

Application::~Application() {
    window_.reset();
    stopCounting();
}

void Application::stopCounting() {
    if (!ended_) {
        ended_ = true;
        life_.applicationEnded();
    }
}

std::span<const Member<Application>> Application::members() {
    static const Member<Application> table[] = {
        {L"Workbooks", 1, &Application::getWorkbooks, nullptr},
        {L"ActiveSheet", 2, &Application::getActiveSheet, nullptr},
        {L"Visible", 3, &Application::getVisible, &Application::putVisible},
        {L"DisplayAlerts", 4, &Application::getDisplayAlerts, &Application::putDisplayAlerts},
        {L"Quit", 5, &Application::quit, nullptr},
    };
    return table;
}

void Application::checkRunning() const {
    if (quitting_) refuse("The application has quit.");
}

std::shared_ptr<WorkbookState> Application::addWorkbook() {
    auto book = std::make_shared<WorkbookState>();
    book->name = "Book" + std::to_string(++booksMade_);
    book->sheet = std::make_shared<sheet::Sheet>("Sheet1");
    workbooks_.push_back(book);
    active_ = book;
    return book;
}

TextMeasure& Application::measure() {
    if (!measure_) measure_ = std::make_unique<TextMeasure>();
    return *measure_;
}

void Application::refresh() {
    // Until the window is first shown, the show that is on its way draws the sheet.
    if (window_ && visible_ && window_->shown()) window_->show(active_);
}

void Application::prepareWindow() {
    if (!window_ && !quitting_) window_ = std::make_unique<SheetWindow>([this] { userClosedWindow(); });
    if (window_) window_->prepare();
}

void Application::getWorkbooks(Call& call) { call.resultDispatch(new Workbooks(*this)); }

void Application::getActiveSheet(Call& call) {
    if (!active_)
        refuse("There is no active sheet: the application has no workbook open. Add one with "
               "Workbooks.Add.");
    call.resultDispatch(new Worksheet(*this, active_));
}

void Application::getVisible(Call& call) { call.resultLogical(visible_); }
void Application::putVisible(Call& call) { setVisible(call.valueLogical()); }
void Application::getDisplayAlerts(Call& call) { call.resultLogical(displayAlerts_); }
void Application::putDisplayAlerts(Call& call) { displayAlerts_ = call.valueLogical(); }

void Application::setVisible(bool visible) {
    if (visible) {
        // Showing the window takes tens of milliseconds, which the client would wait for: it
        // is shown from the message loop once this call has returned, while COM sends the
        // reply from its own thread. Visible reads true at once.
        if (!showPending_ && !(window_ && window_->shown())) {
            showPending_ = true;
            auto hold = std::make_shared<ComPtr<Application>>(ComPtr<Application>::share(this));
            life_.later([hold] {
                Application& app = **hold;
                app.showPending_ = false;
                if (!app.visible_ || app.quitting_) return;
                app.prepareWindow();
                app.window_->show(app.active_);
            });
        }
        // While its window shows, the user controls the application: it stays when every
        // client has let it go, until the window is closed.
        if (!userControl_ && SUCCEEDED(CoLockObjectExternal(this, TRUE, TRUE))) userControl_ = true;
    } else {
        if (window_) window_->hide();
        if (userControl_) {
            userControl_ = false;
            CoLockObjectExternal(this, FALSE, TRUE);
        }
    }
    visible_ = visible;
}

void Application::userClosedWindow() {
    // Called from the window's procedure: releasing the lock may end the application and its
    // window, so the release waits for the message loop.
    auto hold = std::make_shared<ComPtr<Application>>(ComPtr<Application>::share(this));
    life_.later([hold] {
        Application& app = **hold;
        if (!app.quitting_) app.setVisible(false);
    });
}

void Application::quit(Call&) {
    quitting_ = true;
    // Ending now would cut this call's reply, which COM is still to send: the client would see
    // its Quit fail. The application ends a moment later, as the real one takes a moment too.
    auto hold = std::make_shared<ComPtr<Application>>(ComPtr<Application>::share(this));
    life_.after(200, [hold] { (*hold)->end(); });
}

void Application::end() {
    // Quit: the window goes, the user's hold goes, and every client's hold on this application
    // and on its objects is cut, so the application ends now and not when they let go.
    window_.reset();
    visible_ = false;
    if (userControl_) {
        userControl_ = false;
        CoLockObjectExternal(this, FALSE, TRUE);
    }
    std::vector<ComPtr<IDispatch>> objects;
    for (ObjectBase* child : children_)
        if (child->retain()) objects.push_back(ComPtr<IDispatch>::adopt(child));
    for (auto& object : objects) CoDisconnectObject(object.get(), 0);
    CoDisconnectObject(static_cast<IDispatch*>(this), 0);
    stopCounting();
}

// ---- Workbooks -----------------------------------------------------------------------------

std::span<const Member<Workbooks>> Workbooks::members() {
    static const Member<Workbooks> table[] = {
        {L"Add", 1, &Workbooks::add, nullptr},
        {L"Count", 2, &Workbooks::getCount, nullptr},
    };
    return table;
}

void Workbooks::add(Call& call) { call.resultDispatch(new Workbook(app(), app().addWorkbook())); }
void Workbooks::getCount(Call& call) { call.resultInteger(long(app().workbookCount())); }

// ---- Workbook ------------------------------------------------------------------------------

std::span<const Member<Workbook>> Workbook::members() {
    static const Member<Workbook> table[] = {
        {L"Name", 1, &Workbook::getName, nullptr},
        {L"SaveAs", 2, &Workbook::saveAs, nullptr, 1, 12},
    };
    return table;
}

void Workbook::getName(Call& call) { call.resultText(book_->name); }

void Workbook::saveAs(Call& call) {
    std::string path = call.text(0);
    if (path.empty()) refuse("SaveAs needs the name of the file to write.");
    int format = call.has(1) ? int(call.integer(1)) : sheet::xl::WorkbookNormal;
    if (format != sheet::xl::Html && format != sheet::xl::WorkbookNormal)
        refuse("File format " + std::to_string(format) +
               " is not one this server writes: it saves 44 (HTML) and -4143 (workbook).");
    // The two passwords: a file saved without the protection asked for would be a failure
    // reported as success.
    for (unsigned i : {2u, 3u})
        if (call.isText(i) && !call.text(i).empty())
            refuse("This server does not protect files with passwords; the file was not saved.");
    files::saveWorkbook(*book_->sheet, path, format);
    std::size_t slash = path.find_last_of("\\/:");
    book_->name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace server
