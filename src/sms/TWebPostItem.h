#pragma once

#include <QString>

// One field of the form body.
struct TWebPostItem {
    QString Name;
    QString Value;
};
