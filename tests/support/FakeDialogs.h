// A dialog service for tests: records every message and answers dialogs from queues.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/Dialogs.h"

class FakeDialogs : public TDialogService {
public:
    struct Shown {
        std::string text;
        std::string caption;
        TMsgDlgType type;
        unsigned buttons;
    };

    FakeDialogs() { SetDialogs(this); }
    ~FakeDialogs() override { SetDialogs(nullptr); }

    void ShowMessage(const std::string& Text, const std::string& Caption) override {
        shown.push_back({Text, Caption, TMsgDlgType::mtCustom, mbOK});
    }
    TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, unsigned Buttons) override {
        shown.push_back({Text, {}, Type, Buttons});
        if (answers.empty()) {
            return mrCancel;
        }
        const TModalResult r = answers.front();
        answers.pop_front();
        return r;
    }
    bool OpenFile(const TFileDialogOptions& Options, std::string& FileName) override {
        return Answer(Options, FileName);
    }
    bool SaveFile(const TFileDialogOptions& Options, std::string& FileName) override {
        return Answer(Options, FileName);
    }

    // Several names in one answer, each ending in a line feed ("a.png\nb.png\n"); one without a
    // line feed is one name.
    bool OpenFiles(const TFileDialogOptions& Options,
                   std::vector<std::string>& FileNames) override {
        std::string answer;
        if (!Answer(Options, answer)) {
            return false;
        }
        FileNames.clear();
        size_t start = 0;
        for (size_t end; (end = answer.find('\n', start)) != std::string::npos; start = end + 1) {
            FileNames.push_back(answer.substr(start, end - start));
        }
        if (start < answer.size()) {
            FileNames.push_back(answer.substr(start));
        }
        return true;
    }

    // Texts of the messages shown so far.
    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const Shown& s : shown) {
            t.push_back(s.text);
        }
        return t;
    }

    std::vector<Shown> shown;
    std::deque<TModalResult> answers;            // for MessageDlg
    std::deque<std::string> files;               // for file dialogs; an empty string means "cancel"
    std::vector<TFileDialogOptions> fileDialogs; // options of each file dialog opened
    std::vector<std::string> fileDialogNames;    // the name each file dialog opened with

private:
    bool Answer(const TFileDialogOptions& Options, std::string& FileName) {
        fileDialogs.push_back(Options);
        fileDialogNames.push_back(FileName);
        if (files.empty() || files.front().empty()) {
            if (!files.empty()) {
                files.pop_front();
            }
            return false;
        }
        FileName = files.front();
        files.pop_front();
        return true;
    }
};
