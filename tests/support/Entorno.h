#pragma once

#include <QTemporaryDir>
#include <memory>

#include "data/Sesion.h"
#include "parcel/CapturaParcela.h"
#include "support/Dobles.h"

// Carpeta anfitriona temporal: zorv.mdb arriba y la carpeta de la aplicación debajo,
// con Sistema.mdb recién armado y Calix.ini. Cada prueba crea uno nuevo.
class Entorno {
  public:
    static constexpr const char* kCuit = "20123456789";
    static constexpr const char* kCuitGuiones = "30-71234567-8";

    Entorno();
    ~Entorno();
    Entorno(const Entorno&) = delete;
    Entorno& operator=(const Entorno&) = delete;
    // La prueba corre sobre el servidor PostgreSQL de las pruebas (CALIX_MOTOR_PRUEBAS=postgresql,
    // con el socket en CALIX_PRUEBAS_PG): cada Entorno tiene su propia base, que se borra al final.
    static bool EnServidor();
    // Los datos de conexión de la base de este Entorno (vacíos en el archivo).
    const ConexionServidor& servidor() const { return servidor_; }
    // Una base nueva y vacía en el servidor de las pruebas; la borra BorrarBaseServidor.
    static ConexionServidor CrearBaseServidor();
    static void BorrarBaseServidor(const QString& nombre);
    QString carpeta() const;    // carpeta de la aplicación
    QString anfitrion() const;  // carpeta de arriba, la de zorv.mdb
    // Sesión con los dobles de prueba, sin bases abiertas.
    Sesion& sesion() { return *sesion_; }
    // Arranca como lo hace la aplicación (sin controles regionales). false si falló.
    bool arrancar(const QString& lineaComando = QString::fromLatin1(kCuit));
    // Agrega un lote y parcelas mínimas (para los totales y el borrado).
    void agregarLote(qint32 numero);
    // Arranca (sin arranque la prueba no puede seguir), agrega el lote y lo deja elegido.
    void arrancarEnLote(qint32 numero);
    void agregarParcela(qint32 numero, qint32 planilla, qint32 partida, bool cargada = false,
                        bool noUbicada = false, bool enviada = false, qint32 partido = 55);
    void crearAnfitrion();

    MensajesPrueba mensajes;
    CajaPrueba cajas;
    DialogosPrueba dialogos;
    RelojFijo reloj;

  private:
    QTemporaryDir raiz_;
    ConexionServidor servidor_;
    std::unique_ptr<Sesion> sesion_;
};

// Un domicilio que pasa todos los controles (partido 55: código postal 4620, localidad 83).
captura::Domicilio DomicilioDePrueba(const QString& calle = QStringLiteral("AV. DEL PUERTO"),
                                     const QString& numero = QStringLiteral("1234"));

// Otra conexión a la base local de la sesión, como la abriría otro programa o puesto: el archivo
// o la base del servidor. 0 si abrió.
int AbrirOtraConexion(Sesion& sesion, CBaseDatos& base);

// Lo que sólo vale para el archivo SQLite (su plan de consultas, sus páginas, su candado) no se
// prueba en el servidor.
#define SOLO_ARCHIVO(motivo)                      \
    do {                                          \
        if (Entorno::EnServidor())                \
            QSKIP("Sólo en el archivo: " motivo); \
    } while (false)

// Los pasos del plan del motor para una consulta, uno por renglón de EXPLAIN QUERY PLAN.
QStringList PlanDeConsulta(CBaseDatos& base, const QString& sql,
                           const QVariantList& parametros = {});
