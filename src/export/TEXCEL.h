#pragma once
// The export class: one object is one conversation with one spreadsheet application. It starts
// the application with a new workbook, fills the workbook's active sheet from plain data through
// the clipboard, formats cell ranges, adds formulas, fits column widths and saves the workbook.
//
// Arguments are Values, because what a method does depends on the kind of each one; an argument
// left out is Nil. Every failure is a runtime error raised through the installed handler (in the
// program the error report, which ends the process); no method returns an error.
//
// Messages are dispatched only at the end of SOMBRA and DRAWCONTORNO and after each data cell
// in GENERA; a second export may run to its end at any of those points. Nothing of an export
// lives outside its own object and the locals of the running method, so an inner export leaves
// the outer one as it was.

#include "base/Value.h"

#include <string>
#include <vector>

namespace texcel {

class TEXCEL {
public:
    // The export's data and settings, in this order and with these initial values. Every object
    // starts with lists of its own. The three handles hold the automation objects that NEW
    // obtains, or Nil before it; a method that reaches for the spreadsheet through a Nil handle
    // raises BASE "No exported method" (see NoMethodError).
    base::ListRef aDatos = newList();       // the rows pasted under the header
    base::ListRef aCabeceras = newList();   // the column headers, from column 1 on
    base::ListRef aFormato = newList();     // the column format codes, from column 1 on
    base::Value oExcel;                     // the application
    base::Value oHoja;                      // the sheet that the methods work on
    bool lWrap = false;                     // the header cells wrap their text
    bool lCierra = false;                   // END makes the application quit
    base::ListRef aColSuma = newList();     // the columns that get a sum formula
    base::ListRef aColCuenta = newList();   // the columns that get a count formula
    int nFile_formato = 0;                  // the file-format number of the save
    std::string cFile_saveas;               // the file that END saves; empty: END saves nothing
    bool lVisible = false;                  // the application's visibility after END
    base::Value oActiveWorkBook;            // the workbook that NEW added

    // A new object in the initial state; the spreadsheet is not touched.
    TEXCEL() = default;
    // A new object on which NEW runs at once with the given arguments (none given: the same as
    // TEXCEL()).
    explicit TEXCEL(const std::vector<base::Value>& newArguments);

    // The object owns its handles and its lists; a copy would share them by accident.
    TEXCEL(const TEXCEL&) = delete;
    TEXCEL& operator=(const TEXCEL&) = delete;

    // Starts the application, adds a workbook and takes its active sheet. The arguments given,
    // in order: the sheet's name (any kind, sent as it is; left out or Nil: the sheet keeps the
    // name that the application gave it), whether END makes the application quit, whether END
    // leaves it visible (each false unless a logical true). Further arguments are ignored.
    TEXCEL& NEW(const std::vector<base::Value>& arguments = {});
    TEXCEL& NEW(const base::Value& cHoja, const base::Value& lCierra_ = {},
                const base::Value& lVisible_ = {});

    // Font of a range: name (not a text: "VERDANA"), size (not a number: 9), bold (not a
    // logical value: false).
    void FUENTE(const base::Value& aRango, const base::Value& cFont = {},
                const base::Value& nSize = {}, const base::Value& lBold = {});

    // Borders of a range: weight code 2 is medium, anything else thin; then the outer edges,
    // the inside vertical and the inside horizontal lines as the switches ask.
    void DRAWCONTORNO(const base::Value& aRango, const base::Value& nWeight = {},
                      const base::Value& lOuter = {}, const base::Value& lInsideH = {},
                      const base::Value& lInsideV = {});

    // Fills the sheet: number formats per column, centred header cells, the header line at A1
    // and the rows from A2, both through the clipboard. Each argument is taken only when
    // acceptable and otherwise leaves the stored one in place.
    void GENERA(const base::Value& aFormato_ = {}, const base::Value& aCabeceras_ = {},
                const base::Value& aDatos_ = {}, const base::Value& lWrap_ = {});

    // Sum ("SUMA") and count ("CONTARA") formulas in row nFila + 3 under the stored columns;
    // a name that matches one of the two takes the list given for it.
    TEXCEL& FUNCION(const base::Value& cFuncion = {}, const base::Value& aColumnas = {},
                    const base::Value& nFila = {});

    // Chooses the output file and its format by the name's ending; only a text is taken.
    TEXCEL& SAVEAS(const base::Value& cFile = {});

    // Grey shading of a range.
    void SOMBRA(const base::Value& aRango = {});

    // Fits column i for each true flag at position i.
    TEXCEL& AUTOFIT(const base::Value& aFlags = {});

    // Saves (when a file was chosen), selects A1, sets the visibility and, when asked, makes
    // the application quit.
    void END();

    // Calls a method of the class's method table by name, without regard to case ("End" and
    // "END" name one method). Returns the object itself for NEW, FUNCION, SAVEAS and AUTOFIT,
    // null for the methods without a result. An unknown name raises "No exported method".
    TEXCEL* send(const std::string& method, const std::vector<base::Value>& arguments = {});

private:
    static base::ListRef newList();
};

// Fields of the error raised when a message goes to something that has no such method: a Nil
// handle before NEW, a result that is not an object, or an unknown name given to send().
struct NoMethodError {
    static constexpr const char* subsystem = "BASE";
    static constexpr int genCode = 13;
    static constexpr int subCode = 1004;
    static constexpr const char* description = "No exported method";
};

// Fields of the error that GENERA raises instead of pasting when its text could not be put on
// the clipboard. The subcode tells the step that failed; the OS code is GetLastError's.
struct ClipboardError {
    static constexpr const char* subsystem = "TEXCEL";
    static constexpr int genCode = 21;
    static constexpr int busySubCode = 1;     // the clipboard stayed open in another program
    static constexpr int memorySubCode = 2;   // no memory for the text
    static constexpr int refusedSubCode = 3;  // the clipboard did not take the text
    static constexpr int changedSubCode = 4;  // another program kept replacing it during the paste
    static constexpr const char* operation = "COPYCLIPBOARD";
};

// What COPYCLIPBOARD did. `placed` is true when the clipboard holds the text; otherwise
// `failedStep` is one of ClipboardError's subcodes and `osCode` GetLastError's code. `sequence`
// is the clipboard's sequence number at which it was seen holding the text, once the clipboard
// was closed again; 0 when another program had replaced the text by then.
struct ClipboardResult {
    bool placed = false;
    int failedStep = 0;
    unsigned long osCode = 0;
    unsigned long sequence = 0;
    explicit operator bool() const { return placed; }
};

// True while nothing has been put on the clipboard since `placed` saw its text there: whoever
// reads the clipboard now reads that text.
bool stillOnClipboard(const ClipboardResult& placed);

// Puts a text on the clipboard as CF_TEXT (its bytes up to the first NUL, then one NUL).
// Opening is retried for about half a second while another program holds the clipboard;
// raises nothing.
ClipboardResult COPYCLIPBOARD(const std::string& cText);

}  // namespace texcel
