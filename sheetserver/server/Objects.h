#pragma once
// The automation objects of the stand-in application: application, workbooks, workbook, sheet,
// range, font, borders, border and interior. Every client start makes one Application; every
// other object is made afresh by the read that returns it and keeps its application alive.

#include "model/Sheet.h"
#include "server/Dispatch.h"
#include "server/Lifetime.h"

#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace server {

class SheetWindow;
class TextMeasure;

struct WorkbookState {
    std::string name;  // "Book1" until saved, then the file's name
    std::shared_ptr<sheet::Sheet> sheet;
    sheet::Area selection{1, 1, 1, 1};
};

class Application final : public Dispatch<Application> {
public:
    explicit Application(Lifetime& life);
    ~Application() override;
    static std::span<const Member<Application>> members();
    static const wchar_t* defaultMember() { return nullptr; }
    void beforeCall() { checkRunning(); }
    void afterCall() { refresh(); }

    // For the objects that belong to this application.
    Lifetime& life() { return life_; }
    void checkRunning() const;
    void adopt(ObjectBase* child) { children_.insert(child); }
    void forget(ObjectBase* child) { children_.erase(child); }
    std::shared_ptr<WorkbookState> addWorkbook();
    std::size_t workbookCount() const { return workbooks_.size(); }
    bool isActive(const WorkbookState& book) const { return active_.get() == &book; }
    TextMeasure& measure();
    void refresh();

private:
    void getWorkbooks(Call& call);
    void getActiveSheet(Call& call);
    void getVisible(Call& call);
    void putVisible(Call& call);
    void getDisplayAlerts(Call& call);
    void putDisplayAlerts(Call& call);
    void quit(Call& call);

    void setVisible(bool visible);
    void prepareWindow();
    void userClosedWindow();
    void end();
    void stopCounting();

    Lifetime& life_;
    std::vector<std::shared_ptr<WorkbookState>> workbooks_;
    std::shared_ptr<WorkbookState> active_;
    int booksMade_ = 0;
    bool visible_ = false;
    bool userControl_ = false;  // visible, held by CoLockObjectExternal until closed
    bool showPending_ = false;  // visible, its window shown once the put's reply has left
    bool displayAlerts_ = true;
    bool quitting_ = false;
    bool ended_ = false;  // no longer counted as running
    std::unordered_set<ObjectBase*> children_;
    std::unique_ptr<TextMeasure> measure_;
    std::unique_ptr<SheetWindow> window_;  // after the workbooks: it goes first
};

// Base of every object but the application: holds the application and counts for the process.
template <class T>
class Child : public Dispatch<T> {
public:
    Lifetime& life() const { return app_->life(); }
    void beforeCall() { app_->checkRunning(); }
    void afterCall() { app_->refresh(); }

protected:
    explicit Child(Application& app) : app_(ComPtr<Application>::share(&app)) { app.adopt(this); }
    ~Child() override { app_->forget(this); }
    Application& app() const { return *app_; }

private:
    ComPtr<Application> app_;
};

class Workbooks final : public Child<Workbooks> {
public:
    explicit Workbooks(Application& app) : Child(app) {}
    static std::span<const Member<Workbooks>> members();
    static const wchar_t* defaultMember() { return nullptr; }

private:
    void add(Call& call);
    void getCount(Call& call);
};

class Workbook final : public Child<Workbook> {
public:
    Workbook(Application& app, std::shared_ptr<WorkbookState> book)
        : Child(app), book_(std::move(book)) {}
    static std::span<const Member<Workbook>> members();
    static const wchar_t* defaultMember() { return L"Name"; }

private:
    void getName(Call& call);
    void saveAs(Call& call);
    std::shared_ptr<WorkbookState> book_;
};

class Worksheet final : public Child<Worksheet> {
public:
    Worksheet(Application& app, std::shared_ptr<WorkbookState> book)
        : Child(app), book_(std::move(book)) {}
    static std::span<const Member<Worksheet>> members();
    static const wchar_t* defaultMember() { return L"Name"; }

private:
    void getName(Call& call);
    void putName(Call& call);
    void getRows(Call& call);
    void getColumns(Call& call);
    void getCells(Call& call);
    void getRange(Call& call);
    void paste(Call& call);
    void giveRange(Call& call, const sheet::Area& area);
    std::shared_ptr<WorkbookState> book_;
};

class Range final : public Child<Range> {
public:
    Range(Application& app, std::shared_ptr<WorkbookState> book, sheet::Area area)
        : Child(app), book_(std::move(book)), area_(area) {}
    static std::span<const Member<Range>> members();
    static const wchar_t* defaultMember() { return L"Value"; }
    const sheet::Area& area() const { return area_; }
    const WorkbookState& book() const { return *book_; }

private:
    void select(Call& call);
    void getValue(Call& call);
    void putValue(Call& call);
    void getNumberFormat(Call& call);
    void putNumberFormat(Call& call);
    void getHorizontal(Call& call);
    void putHorizontal(Call& call);
    void getVertical(Call& call);
    void putVertical(Call& call);
    void getWrapText(Call& call);
    void putWrapText(Call& call);
    void getRowHeight(Call& call);
    void putRowHeight(Call& call);
    void getColumnWidth(Call& call);
    void putColumnWidth(Call& call);
    void getFont(Call& call);
    void getBorders(Call& call);
    void getInterior(Call& call);
    void autoFit(Call& call);
    void getAddress(Call& call);
    sheet::Sheet& sheet() const { return *book_->sheet; }
    std::shared_ptr<WorkbookState> book_;
    sheet::Area area_;
};

// The objects that format a range: each keeps the range's sheet and area.
class RangePart {
protected:
    RangePart(std::shared_ptr<WorkbookState> book, sheet::Area area)
        : book_(std::move(book)), area_(area) {}
    sheet::Sheet& sheet() const { return *book_->sheet; }
    std::shared_ptr<WorkbookState> book_;
    sheet::Area area_;
};

class Font final : public Child<Font>, RangePart {
public:
    Font(Application& app, std::shared_ptr<WorkbookState> book, sheet::Area area)
        : Child(app), RangePart(std::move(book), area) {}
    static std::span<const Member<Font>> members();
    static const wchar_t* defaultMember() { return nullptr; }

private:
    void getName(Call& call);
    void putName(Call& call);
    void getSize(Call& call);
    void putSize(Call& call);
    void getBold(Call& call);
    void putBold(Call& call);
};

class Interior final : public Child<Interior>, RangePart {
public:
    Interior(Application& app, std::shared_ptr<WorkbookState> book, sheet::Area area)
        : Child(app), RangePart(std::move(book), area) {}
    static std::span<const Member<Interior>> members();
    static const wchar_t* defaultMember() { return nullptr; }

private:
    void getColorIndex(Call& call);
    void putColorIndex(Call& call);
    void getPattern(Call& call);
    void putPattern(Call& call);
};

class Borders final : public Child<Borders>, RangePart {
public:
    Borders(Application& app, std::shared_ptr<WorkbookState> book, sheet::Area area)
        : Child(app), RangePart(std::move(book), area) {}
    static std::span<const Member<Borders>> members();
    static const wchar_t* defaultMember() { return L"Item"; }
    // The border for an index of the Borders collection (7 to 12), refused otherwise.
    static IDispatch* make(Application& app, const std::shared_ptr<WorkbookState>& book,
                           const sheet::Area& area, const Call& call, unsigned arg);

private:
    void item(Call& call);
};

class Border final : public Child<Border>, RangePart {
public:
    Border(Application& app, std::shared_ptr<WorkbookState> book, sheet::Area area, int index)
        : Child(app), RangePart(std::move(book), area), index_(index) {}
    static std::span<const Member<Border>> members();
    static const wchar_t* defaultMember() { return nullptr; }

private:
    void getLineStyle(Call& call);
    void putLineStyle(Call& call);
    void getWeight(Call& call);
    void putWeight(Call& call);
    void getColorIndex(Call& call);
    void putColorIndex(Call& call);
    // Applies `change` to the side(s) of the cells that this border is.
    void change(const std::function<void(sheet::Border&)>& change);
    // The side of the cells that a read reports, and the cells it is read from.
    template <class F>
    void read(Call& call, F value);
    int index_;
};

}  // namespace server
