#pragma once

#include <QList>
#include <QVariantMap>

class Sesion;

// Lo que otras partes anotan cuando cambia una parcela o se borra un lote (el historial, las
// estadísticas del trabajo), sin que quien cambia los datos las conozca: se registran al arrancar.
// Se llaman dentro de la transacción del cambio, en el orden en que se registraron; si una lanza,
// el cambio no se confirma.
class AnotadorCambios {
  public:
    virtual ~AnotadorCambios() = default;
    // La carga guardó el domicilio: antes, la fila como se tomó; despues, como quedó.
    virtual void ParcelaGuardada(Sesion& sesion, const QVariantMap& antes,
                                 const QVariantMap& despues);
    // La carga marcó la parcela id como no ubicada.
    virtual void ParcelaNoUbicada(Sesion& sesion, qint64 id, const QVariantMap& antes,
                                  const QVariantMap& despues);
    // Se borraron el lote y sus parcelas.
    virtual void LoteBorrado(Sesion& sesion, qint64 cuit, qint32 numero, qint64 parcelas);
};

// Registrar dos veces el mismo no lo duplica.
void RegistrarAnotador(AnotadorCambios& anotador);
QList<AnotadorCambios*> AnotadoresRegistrados();
