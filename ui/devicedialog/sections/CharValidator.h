#pragma once

// Takes only the characters a rule accepts; what the edit's length limit
// does not stop cannot get in by pasting either.

#include <QString>
#include <QValidator>
#include <functional>
#include <utility>

namespace quorix {

class CharValidator final : public QValidator {
  public:
    CharValidator(std::function<bool(char32_t)> accept, QObject* parent)
        : QValidator(parent), accept_(std::move(accept)) {}
    State validate(QString& input, int&) const override {
        for (const char32_t c : input.toUcs4())
            if (!accept_(c)) return Invalid;
        return Acceptable;
    }

    // Digits only (counts and cycle numbers).
    static CharValidator* Digits(QObject* parent) {
        return new CharValidator([](char32_t c) { return c >= U'0' && c <= U'9'; }, parent);
    }

  private:
    std::function<bool(char32_t)> accept_;
};

}  // namespace quorix
