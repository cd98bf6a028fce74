/*
 * Formats a stock document twice: as headings and cells for a table, and as text for the ticket.
 * The kind decides the layout: kStockCount gives theoretical, counted and difference, any other
 * kind gives quantity, cost and amount. showCosts changes counts only, by adding values at cost.
 * The ticket walks the document's lines itself instead of reusing the table's rows, so a change to
 * what a line shows has to be made in both places.
 */
#include "documents/StockDocumentText.h"

#include "common/Format.h"
#include "domain/NumberText.h"

namespace tilva::documents {

namespace {

bool isSet(const domain::Field<std::string> &field)
{
    return field.hasValue() && !field->empty();
}

bool isCount(const domain::StockDocument &document)
{
    return document.kind == domain::kStockCount;
}

// Only the plus is added here, since a negative number brings its own minus; 0 gets no sign.
std::string signedNumber(double value)
{
    return (value > 0 ? "+" : "") + domain::numberToText(value);
}

} // namespace

std::string stockDocumentTitle(const domain::StockDocument &document)
{
    return isCount(document) ? "INVENTAIRE" : "RÉCEPTION DE MARCHANDISES";
}

std::vector<std::string> stockDocumentHeader(const domain::StockDocument &document, bool showCosts)
{
    if (!isCount(document)) {
        return {"Produit", "Quantité", "Prix d'achat unitaire", "Montant"};
    }
    std::vector<std::string> header = {"Produit", "Théorique", "Compté", "Écart"};
    // Added last, so the first four columns keep their places with or without costs.
    if (showCosts) {
        header.emplace_back("Valeur");
    }
    return header;
}

std::vector<std::vector<std::string>> stockDocumentRows(const domain::StockDocument &document,
                                                        bool showCosts)
{
    std::vector<std::vector<std::string>> rows;
    for (const domain::StockDocumentLine &line : document.lines) {
        if (!isCount(document)) {
            // The amount is worked out from the line: 12 at 250 gives 3000.
            rows.push_back({line.productName, domain::numberToText(line.quantity),
                            common::formatCurrency(line.unitCost),
                            common::formatCurrency(line.quantity * line.unitCost)});
            continue;
        }
        std::vector<std::string> row
            = {line.productName, domain::numberToText(line.theoretical),
               domain::numberToText(line.counted), signedNumber(line.difference())};
        // Written even when the difference is 0, so that each row has as many cells as the header;
        // the ticket leaves that value out instead.
        if (showCosts) {
            row.push_back(common::formatCurrency(line.difference() * line.unitCost));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Surpluses and shortages offset each other: +2 at 500 and -1 at 800 give 1000 - 800 = 200. A
// small sum can therefore hide large differences, which is why the number of differences is shown
// beside it.
double differenceValue(const domain::StockDocument &document)
{
    double sum = 0;
    for (const domain::StockDocumentLine &line : document.lines) {
        sum += line.difference() * line.unitCost;
    }
    return sum;
}

std::string stockDocumentText(const domain::StockDocument &document,
                              const std::optional<domain::Business> &business, bool showCosts)
{
    std::string text;
    const auto line = [&text](const std::string &content) {
        text += content;
        text += '\n';
    };
    // Without a name the phone is left out as well, and the ticket starts at its title.
    if (business && isSet(business->name)) {
        line(*business->name);
        if (isSet(business->phone))
            line("Tel: " + *business->phone);
        line("");
    }
    // The reception title alone takes 25 of the 32 columns of a 58 mm roll, so its number gets a
    // line of its own; the count's title is short enough to share one.
    if (isCount(document)) {
        line("INVENTAIRE N° " + document.number);
    } else {
        line(stockDocumentTitle(document));
        line("N° " + document.number);
    }
    line("Date: " + common::formatDate(document.createdAt));
    if (!document.supplier.empty())
        line("Fournisseur: " + document.supplier);
    if (!document.reference.empty())
        line("Référence: " + document.reference);
    line("");
    line("--- Articles ---");
    for (const domain::StockDocumentLine &item : document.lines) {
        line(item.productName);
        if (isCount(document)) {
            line("  Théorique: " + domain::numberToText(item.theoretical)
                 + " · Compté: " + domain::numberToText(item.counted)
                 + " · Écart: " + signedNumber(item.difference()));
            // A line that matches its theoretical stock has no value to show, which saves paper on
            // long counts.
            if (showCosts && item.difference() != 0)
                line("  Valeur: " + common::formatCurrency(item.difference() * item.unitCost));
        } else {
            line("  " + domain::numberToText(item.quantity) + " x "
                 + common::formatCurrency(item.unitCost) + " = "
                 + common::formatCurrency(item.quantity * item.unitCost));
        }
    }
    line("");
    // 26 dashes fit the narrowest roll, 32 columns, without wrapping.
    line(std::string(26, '-'));
    if (isCount(document)) {
        line("Écarts: " + std::to_string(document.differences()));
        if (showCosts)
            line("Valeur des écarts: " + common::formatCurrency(differenceValue(document)));
    } else {
        line("TOTAL: " + common::formatCurrency(document.total()));
    }
    return text;
}

} // namespace tilva::documents
