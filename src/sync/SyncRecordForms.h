#pragma once

#include "common/Json.h"
#include "domain/Business.h"
#include "domain/CashMovement.h"
#include "domain/CashSession.h"
#include "domain/Cashier.h"
#include "domain/Customer.h"
#include "domain/CustomerPayment.h"
#include "domain/Product.h"
#include "domain/Sale.h"
#include "domain/StockDocument.h"
#include "domain/StockMovement.h"
#include "domain/Till.h"

namespace tilva::sync {

// The records as they travel to and from the remote service, in both directions. Every member
// is written, in its fixed order; a field without a value travels as null, and the deleted
// flag is always a boolean.

// id, name, address, phone, email, registreCommerce, userId, logo, createdAt, updatedAt,
// isDeleted
Json businessToWire(const domain::Business &business);
// id, name, price, cost, stock, category, barcode, image, businessId, createdAt, updatedAt,
// isDeleted: without the flag a deletion made here would never reach the other workstations,
// and the product would come back to life at the next pull.
Json productToWire(const domain::Product &product);
// id, items (productId, productName, quantity, unitPrice, subtotal), total, paymentMethod,
// customerName, customerPhone, cashierId, mobileMoneyNumber, businessId, createdAt, updatedAt,
// isDeleted, then number, tillId, customerId, dueDate, approvedBy and sessionId when the sale has
// them
Json saleToWire(const domain::Sale &sale);
// id, businessId, label, code, createdAt, updatedAt
Json tillToWire(const domain::Till &till);
// id, businessId, productId, delta, kind, sourceId, reason, unitCost, cashierId, tillId,
// createdAt, updatedAt
Json stockMovementToWire(const domain::StockMovement &movement);
// id, businessId, name, phone, note, creditLimit, mergedInto, createdAt, updatedAt, isDeleted
Json customerToWire(const domain::Customer &customer);
// id, businessId, tillId, sessionId, number, customerId, amount, method, saleId, cancels, note,
// cashierId, approvedBy, createdAt, updatedAt
Json customerPaymentToWire(const domain::CustomerPayment &payment);
// id, businessId, tillId, number, kind, supplier, reference, lines, cashierId, createdAt,
// updatedAt
Json stockDocumentToWire(const domain::StockDocument &document);
// id, username, email, role, businessId, permissions (the seven flags), createdAt, updatedAt,
// isDeleted; never a password or its hash.
Json userToWire(const domain::Cashier &user);

// The received forms, read as the records' own JSON reading does once the record holds what
// its form requires: a non-empty text id, texts where texts are due (null where the field may
// be empty), numbers as numbers, an ISO-8601 updatedAt, and for accounts the role "admin" or
// "cashier". Each throws ValidationError for a record that does not, and (products and sales)
// for a record that breaks its rules.
domain::Business businessFromWire(const Json &object);
// A product whose isDeleted is set is stored deleted; without the member it is not deleted.
domain::Product productFromWire(const Json &object);
domain::Sale saleFromWire(const Json &object);
domain::Till tillFromWire(const Json &object);
domain::StockMovement stockMovementFromWire(const Json &object);
domain::Customer customerFromWire(const Json &object);
domain::CustomerPayment customerPaymentFromWire(const Json &object);
domain::StockDocument stockDocumentFromWire(const Json &object);
// Members naming a password or a hash are not read.
domain::Cashier userFromWire(const Json &object);

// id, businessId, tillId, status, openedBy, openedAt, openingFloat, openingDifference,
// closedBy, closedAt, zNumber, countedCash, countedMobileMoney, countedCard, withdrawn,
// keptFloat, varianceReason, summary (the frozen figures, null while open), createdAt, updatedAt
Json cashSessionToWire(const domain::CashSession &session);
// id, businessId, tillId, sessionId, type, amount, reason, note, cancels, cashierId, createdAt,
// updatedAt
Json cashMovementToWire(const domain::CashMovement &movement);
// id, businessId, tillId, sessionId, countedCash, reason, cashierId, createdAt, updatedAt
Json cashCorrectionToWire(const domain::CashCorrection &correction);
// A closed session must carry its Z number, its close time and its report.
domain::CashSession cashSessionFromWire(const Json &object);
domain::CashMovement cashMovementFromWire(const Json &object);
domain::CashCorrection cashCorrectionFromWire(const Json &object);

} // namespace tilva::sync
