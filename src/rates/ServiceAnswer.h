#pragma once

#include <QString>

// What is wrong with a document the service answered with status 200, in words for the user:
// a web page in place of data (the service's anti-robot check or a proxy's page), the service's
// own error document ("Error in parameters"), or a text that is not a readable XML document.
// Empty when the document is one the readers can take.
QString serviceAnswerProblem(const QString& fileName);
