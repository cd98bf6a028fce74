#include "sync/SyncRecordForms.h"

#include "domain/FieldJson.h"

#include <cstddef>
#include <utility>

namespace tilva::sync {

using domain::fieldJson;

namespace {

Json flagJson(const domain::Field<bool> &flag)
{
    return flag.valueOr(false);
}

// Builds an object member by member in the order given, without looking each key up first
// (the forms never repeat a key): a large push builds hundreds of thousands of them.
class ObjectWriter
{
public:
    explicit ObjectWriter(std::size_t members)
        : json_(Json::object())
    {
        object().reserve(members);
    }

    ObjectWriter &add(const char *key, Json value)
    {
        object().emplace_back(key, std::move(value));
        return *this;
    }

    Json take() { return std::move(json_); }

private:
    Json::object_t &object() { return json_.get_ref<Json::object_t &>(); }

    Json json_;
};

} // namespace

Json businessToWire(const domain::Business &business)
{
    ObjectWriter out(11);
    out.add("id", business.id);
    out.add("name", fieldJson(business.name));
    out.add("address", fieldJson(business.address));
    out.add("phone", fieldJson(business.phone));
    out.add("email", fieldJson(business.email));
    out.add("registreCommerce", fieldJson(business.registreCommerce));
    out.add("userId", fieldJson(business.userId));
    out.add("logo", fieldJson(business.logo));
    out.add("createdAt", fieldJson(business.createdAt));
    out.add("updatedAt", fieldJson(business.updatedAt));
    out.add("isDeleted", flagJson(business.isDeleted));
    return out.take();
}

Json productToWire(const domain::Product &product)
{
    ObjectWriter out(12);
    out.add("id", product.id());
    out.add("name", product.name());
    out.add("price", fieldJson(product.price()));
    out.add("cost", fieldJson(product.cost()));
    out.add("stock", fieldJson(product.stock()));
    out.add("category", fieldJson(product.category()));
    out.add("barcode", fieldJson(product.barcode()));
    out.add("image", fieldJson(product.image()));
    out.add("businessId", fieldJson(product.businessId()));
    out.add("createdAt", fieldJson(product.createdAt()));
    out.add("updatedAt", fieldJson(product.updatedAt()));
    out.add("isDeleted", flagJson(product.isDeleted()));
    return out.take();
}

Json saleToWire(const domain::Sale &sale)
{
    Json items = Json::array();
    items.get_ref<Json::array_t &>().reserve(sale.items().size());
    for (const auto &line : sale.items()) {
        items.push_back(ObjectWriter(5)
                            .add("productId", line.productId)
                            .add("productName", line.productName)
                            .add("quantity", domain::numberJson(line.quantity))
                            .add("unitPrice", domain::numberJson(line.unitPrice))
                            .add("subtotal", domain::numberJson(line.subtotal))
                            .take());
    }
    ObjectWriter out(12);
    out.add("id", sale.id());
    out.add("items", std::move(items));
    out.add("total", fieldJson(sale.total()));
    out.add("paymentMethod", fieldJson(sale.paymentMethod()));
    out.add("customerName", fieldJson(sale.customerName()));
    out.add("customerPhone", fieldJson(sale.customerPhone()));
    out.add("cashierId", fieldJson(sale.cashierId()));
    out.add("mobileMoneyNumber", fieldJson(sale.mobileMoneyNumber()));
    out.add("businessId", fieldJson(sale.businessId()));
    out.add("createdAt", fieldJson(sale.createdAt()));
    out.add("updatedAt", fieldJson(sale.updatedAt()));
    out.add("isDeleted", flagJson(sale.isDeleted()));
    return out.take();
}

Json userToWire(const domain::Cashier &user)
{
    ObjectWriter out(9);
    out.add("id", user.id);
    out.add("username", fieldJson(user.username));
    out.add("email", fieldJson(user.email));
    out.add("role", fieldJson(user.role));
    out.add("businessId", fieldJson(user.businessId));
    out.add("permissions", user.permissionsOrNone().toJSON());
    out.add("createdAt", fieldJson(user.createdAt));
    out.add("updatedAt", fieldJson(user.updatedAt));
    out.add("isDeleted", flagJson(user.isDeleted));
    return out.take();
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
