/*
 * Runs a query through a short-lived DataSet and copies its cells, row by row in column order,
 * into plain lists that stay usable after the data set is destroyed.
 */
#include "storage/Linhas.h"

#include "db/DataSet.h"

namespace storage::detail {

QList<QVariantList> linhas(db::Connection &banco, const QString &sql,
                           const QList<std::pair<QString, QVariant>> &params) {
    db::DataSet ds(&banco);
    ds.setSql(sql);
    for (const auto &[nome, valor] : params)
        ds.setParam(nome, valor);
    ds.open();
    QList<QVariantList> r;
    for (int i = 0; i < ds.recordCount(); ++i) {
        QVariantList l;
        for (int c = 0; c < ds.fieldCount(); ++c)
            l << ds.valueAt(i, c);
        r << l;
    }
    return r;
}

} // namespace storage::detail
