#pragma once

#include <QTemporaryDir>
#include <memory>

#include "data/Sesion.h"
#include "support/Dobles.h"

// Carpeta anfitriona temporal: zorv.mdb arriba y la carpeta de la aplicación debajo,
// con Sistema.mdb recién armado y Calix.ini. Cada prueba crea uno nuevo.
class Entorno {
  public:
    static constexpr const char* kCuit = "20123456789";
    static constexpr const char* kCuitGuiones = "30-71234567-8";

    Entorno();
    QString carpeta() const;    // carpeta de la aplicación
    QString anfitrion() const;  // carpeta de arriba, la de zorv.mdb
    // Sesión con los dobles de prueba, sin bases abiertas.
    Sesion& sesion() { return *sesion_; }
    // Arranca como lo hace la aplicación (sin controles regionales). false si falló.
    bool arrancar(const QString& lineaComando = QString::fromLatin1(kCuit));
    // Agrega un lote y parcelas mínimas (para los totales y el borrado).
    void agregarLote(qint32 numero);
    void agregarParcela(qint32 numero, qint32 planilla, qint32 partida, bool cargada = false,
                        bool noUbicada = false, bool enviada = false, qint32 partido = 55);
    void crearAnfitrion();

    MensajesPrueba mensajes;
    CajaPrueba cajas;
    DialogosPrueba dialogos;
    RelojFijo reloj;

  private:
    QTemporaryDir raiz_;
    std::unique_ptr<Sesion> sesion_;
};

// Los pasos del plan del motor para una consulta, uno por renglón de EXPLAIN QUERY PLAN.
QStringList PlanDeConsulta(CBaseDatos& base, const QString& sql,
                           const QVariantList& parametros = {});
