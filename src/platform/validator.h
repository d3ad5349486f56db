#pragma once
// A validator for edit fields whose text is stored in code page 1252: it
// refuses any character the code page cannot hold, so nothing typed or pasted
// is turned into "?" when it is saved.

#include <QValidator>

namespace platform {

class Cp1252Validator : public QValidator {
public:
    explicit Cp1252Validator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
};

} // namespace platform
