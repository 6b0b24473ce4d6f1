#pragma once

#include "db/Connection.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace storage::detail {

// Rows of a query, each as its values in column order; the repositories' common reading.
QList<QVariantList> linhas(db::Connection &banco, const QString &sql,
                           const QList<std::pair<QString, QVariant>> &params = {});

} // namespace storage::detail
