// textlines.h - reading a line-oriented text file (keyframed models, S3D scenes, skeletons and
// their motion lists) with every line, number and separator checked.
//
// The rest of the file is read into memory at construction and taken apart line by line; a line
// end may be LF or CRLF. Every refusal records why (foundation/failreason.h, with the line
// number) and ends in the reader's stop, which names the file in the fatal report and never
// returns. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CSceneText {
public:
    // The fatal stop for a refused file: the reason is pending; it must not return.
    using StopFn = void (*)(const char* path);

    // Reads what is left of file. path names the file in the reports and must outlive the
    // reader; stop ends the program with the reader's fatal text. joinCrLf: every CR LF of the
    // file becomes LF before anything is read, as a text-mode stream gives it (lone CRs stay).
    // A stream that a CBinaryTextStream marks has its CR LF joined first, so that it reads as
    // the text-mode stream of the same file (and then once more with joinCrLf).
    CSceneText(std::FILE* file, const char* path, StopFn stop, bool joinCrLf = false);

    int64_t bytesLeft() const { return int64_t(mText.size() - mAt); }
    // Replaces the stop (a block of the file with a fatal text of its own); returns the old one.
    StopFn setStop(StopFn stop) {
        const StopFn old = mStop;
        mStop = stop;
        return old;
    }

    // Steps to the next line, which `what` names in the reasons; false at the end of the text.
    bool nextLine(const char* what = "");
    // One line, unread.
    void skipLine();
    // The next line, to be taken apart by the readers below; `what` names it in the reasons.
    void valueLine(const char* what);
    // A decimal integer of 32 bits, blanks before it allowed.
    int32_t number();
    // A decimal floating-point number in the "C" locale ("%f" and "%g" forms, an exponent,
    // "inf" and "nan" included), blanks and a '+' before it allowed.
    double real();
    // A real() that a finite float holds (rounded to the nearest float); anything else fails.
    float finiteFloat();
    void comma();
    // True when, after blanks, the line goes on with a decimal integer (a digit, or a sign and a
    // digit); nothing is taken.
    bool numberFollows();
    // A text between double quotes ("<text>", blanks before it allowed) into out (size bytes):
    // at least one character, no zero byte, the closing quote on the same line; "<what>
    // <index>: a <kind> of N characters, at most M fit" when it does not fit.
    void quotedText(char* out, size_t size, int32_t index, const char* kind);
    // Nothing but blanks left on the line.
    void endOfLine();
    // True when only blanks are left on the line.
    bool lineIsBlank();
    // A run of characters up to the next blank (the cursor moves past it); empty at the end.
    std::string word();
    // The whole line as it stands (without its line end).
    const char* line(size_t& length) const {
        length = size_t(mLineEnd - mLine);
        return mLine;
    }
    int32_t lineValue(const char* what);
    // The quick path of the number lines: the next line read as comma-separated decimal
    // integers ('-' and at most 9 digits each, blanks around them, nothing else), up to max of
    // them, into out; the count, or -1 when the line has any other form or more numbers (then
    // the checked readers above take it). Nothing moves until takeLine(what), which steps past
    // the line as valueLine and the readers of every value would have. Every line that passes
    // here gives the same values through those readers.
    int peekInts(int32_t* out, int max);
    // The quick path of the lines of reals: the next line read as intCount decimal integers
    // (blanks and a sign before each allowed, as number() takes them) and then realCount reals
    // (as finiteFloat() takes and rounds them), all comma-separated, blanks around the commas,
    // nothing else on the line; false when the line has any other form or a value that those
    // readers would refuse (then they take the line and say why). Nothing moves until
    // takeLine(what). Every line that passes here gives the same values through those readers.
    bool peekReals(int32_t* ints, int intCount, float* reals, int realCount);
    void takeLine(const char* what);
    // The whole line as a string into out (size bytes): a line that does not fit or holds a zero
    // byte fails with "<what> <index>: a <kind> of N characters, at most M fit" or "<what>
    // <index>: a zero byte".
    void lineText(char* out, size_t size, const char* what, int32_t index, const char* kind);
    long long lineNumber() const { return mLineNumber; }
    // The file as the reports name it.
    const char* path() const { return mPath; }

    // Records "line N: <reason>" and stops.
    [[noreturn]] [[gnu::format(printf, 2, 3)]] void fail(const char* format, ...);

private:
    void skipBlanks();

    const char* mPath;
    StopFn mStop;
    // The rest of the file, exactly as read, through the debug allocator.
    class CBytes {
    public:
        ~CBytes();
        char* data() const { return mData; }
        size_t size() const { return mSize; }
        // Room for size bytes, those held kept; false when it cannot be had.
        bool resize(size_t size);

    private:
        char* mData = nullptr;
        size_t mSize = 0;
    };
    CBytes mText;
    size_t mAt = 0;
    const char* mLine = nullptr;
    const char* mLineEnd = nullptr;
    const char* mCursor = nullptr;
    const char* mWhat = "";
    long long mLineNumber = 0;
    const char* mPeekEnd = nullptr;  // the line end peekInts or peekReals found
    const char* mPeekNext = nullptr; // and where the line after it starts
};

// While it lives, marks a stream that a loader opened in binary mode ("rb", which spares the file
// layer the copy of the whole file that a text-mode open makes) where its stream form expects a
// text-mode stream: a CSceneText of that stream joins its CR LF as the text mode would have.
// Marks nest; main thread only.
class CBinaryTextStream {
public:
    explicit CBinaryTextStream(std::FILE* file);
    ~CBinaryTextStream();
    CBinaryTextStream(const CBinaryTextStream&) = delete;
    CBinaryTextStream& operator=(const CBinaryTextStream&) = delete;
    static bool marks(std::FILE* file);

private:
    std::FILE* mOuter;
};
