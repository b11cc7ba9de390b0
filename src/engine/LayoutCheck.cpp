#include "engine/LayoutCheck.h"

#include "core/AppError.h"
#include "engine/QueryDataset.h"

namespace zelvan::engine {

std::vector<LayoutFault> LayoutCheck::againstDatabase(const Layout& layout, const QSqlDatabase& database,
                                                      const QHash<QString, QString>& parameters) {
    std::vector<LayoutFault> faults;
    for (size_t i = 0; i < layout.datasets.size(); ++i) {
        QueryDataset dataset(layout, int(i), database);
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
            dataset.assignParameterText(it.key(), it.value());
        try {
            dataset.open([](const Expression&) { return QVariant(); });
        } catch (const core::AppError& error) {
            // The dataset's own errors already begin with its place.
            const Dataset& model = layout.datasets[i];
            const QString place =
                QStringLiteral("%1:%2:%3: ").arg(layout.file).arg(model.line).arg(model.column);
            QString message = error.message();
            if (message.startsWith(place))
                message.remove(0, place.size());
            faults.push_back({model.line, model.column, message});
            continue;
        }
        const std::vector<LayoutFault> missing = dataset.missingColumns();
        faults.insert(faults.end(), missing.begin(), missing.end());
        if (int(i) != layout.mainDataset)
            continue;
        // A variable named like a column hides the column from every field.
        for (const Variable& variable : layout.variables)
            if (dataset.resultNames().contains(variable.name, Qt::CaseInsensitive))
                faults.push_back(
                    {variable.line, variable.column,
                     QStringLiteral("<variable>: \"%1\" is ook een kolom van dataset \"%2\"; geef de "
                                    "variabele een andere naam")
                         .arg(variable.name, layout.datasets[i].name)});
    }
    return faults;
}

} // namespace zelvan::engine
