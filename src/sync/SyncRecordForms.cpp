#include "sync/SyncRecordForms.h"

#include "domain/FieldJson.h"

#include <utility>

namespace tilva::sync {

using domain::fieldJson;

namespace {

Json flagJson(const domain::Field<bool> &flag)
{
    return flag.valueOr(false);
}

} // namespace

Json businessToWire(const domain::Business &business)
{
    Json out = Json::object();
    out["id"] = business.id;
    out["name"] = fieldJson(business.name);
    out["address"] = fieldJson(business.address);
    out["phone"] = fieldJson(business.phone);
    out["email"] = fieldJson(business.email);
    out["registreCommerce"] = fieldJson(business.registreCommerce);
    out["userId"] = fieldJson(business.userId);
    out["logo"] = fieldJson(business.logo);
    out["createdAt"] = fieldJson(business.createdAt);
    out["updatedAt"] = fieldJson(business.updatedAt);
    out["isDeleted"] = flagJson(business.isDeleted);
    return out;
}

Json productToWire(const domain::Product &product)
{
    Json out = Json::object();
    out["id"] = product.id();
    out["name"] = product.name();
    out["price"] = fieldJson(product.price());
    out["cost"] = fieldJson(product.cost());
    out["stock"] = fieldJson(product.stock());
    out["category"] = fieldJson(product.category());
    out["barcode"] = fieldJson(product.barcode());
    out["image"] = fieldJson(product.image());
    out["businessId"] = fieldJson(product.businessId());
    out["createdAt"] = fieldJson(product.createdAt());
    out["updatedAt"] = fieldJson(product.updatedAt());
    out["isDeleted"] = flagJson(product.isDeleted());
    return out;
}

Json saleToWire(const domain::Sale &sale)
{
    Json items = Json::array();
    for (const auto &line : sale.items()) {
        items.push_back(line.toJSON());
    }
    Json out = Json::object();
    out["id"] = sale.id();
    out["items"] = std::move(items);
    out["total"] = fieldJson(sale.total());
    out["paymentMethod"] = fieldJson(sale.paymentMethod());
    out["customerName"] = fieldJson(sale.customerName());
    out["customerPhone"] = fieldJson(sale.customerPhone());
    out["cashierId"] = fieldJson(sale.cashierId());
    out["mobileMoneyNumber"] = fieldJson(sale.mobileMoneyNumber());
    out["businessId"] = fieldJson(sale.businessId());
    out["createdAt"] = fieldJson(sale.createdAt());
    out["updatedAt"] = fieldJson(sale.updatedAt());
    out["isDeleted"] = flagJson(sale.isDeleted());
    return out;
}

Json userToWire(const domain::Cashier &user)
{
    Json out = Json::object();
    out["id"] = user.id;
    out["username"] = fieldJson(user.username);
    out["email"] = fieldJson(user.email);
    out["role"] = fieldJson(user.role);
    out["businessId"] = fieldJson(user.businessId);
    out["permissions"] = user.permissionsOrNone().toJSON();
    out["createdAt"] = fieldJson(user.createdAt);
    out["updatedAt"] = fieldJson(user.updatedAt);
    out["isDeleted"] = flagJson(user.isDeleted);
    return out;
}

domain::Business businessFromWire(const Json &object)
{
    return domain::Business::fromJSON(object);
}

domain::Product productFromWire(const Json &object)
{
    domain::Product product = domain::Product::fromJSON(object);
    domain::ProductInit init = product.init();
    init.isDeleted = domain::flagField(object, "isDeleted").valueOr(false);
    return domain::Product(std::move(init));
}

domain::Sale saleFromWire(const Json &object)
{
    return domain::Sale::fromJSON(object);
}

domain::Cashier userFromWire(const Json &object)
{
    return domain::Cashier::fromJSON(object);
}

} // namespace tilva::sync
