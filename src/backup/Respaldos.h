#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <future>

#include "services/Mensajes.h"

class Sesion;

// Copias de respaldo de Calix.mdb en respaldos/ de la carpeta de la aplicación. Cada copia se
// hace con la copia en línea del motor (nunca copiando el archivo en uso), se revisa y recién
// entonces toma su nombre final: lo que quede a medias no se lista.
namespace respaldo {

// Por qué se hizo la copia. El nombre del archivo lleva la palabra fija de cada motivo, nunca un
// texto de afuera.
enum class Motivo { Importacion, Generacion, Borrado, Arranque, Cierre, Pedido, Restauracion };

QString PalabraMotivo(Motivo motivo);
QString TextoMotivo(Motivo motivo);

struct Respaldo {
    QString ruta;
    QString nombre;
    QDateTime momento;
    // Orden dentro del mismo segundo (el sufijo -N del nombre).
    int secuencia = 1;
    Motivo motivo = Motivo::Pedido;
    // -1 si no se sabe (la copia no tiene su ficha, o es de una versión que no las anotaba).
    qint64 lotes = -1;
    qint64 parcelas = -1;
    qint64 cargadas = -1;  // con domicilio o no ubicadas
    qint64 enviadas = -1;
    qint64 bytes = 0;
    // Contador de cambios del archivo copiado: dice si se escribió algo después de la copia.
    qint64 contador = -1;
};

struct Resultado {
    bool hecho = false;
    QString ruta;
    QString error;
    // Aviso que no impide la copia (poco espacio para la próxima).
    QString aviso;
    // La base estaba tomada por otro escritor y no se pudo leer.
    bool ocupada = false;
    // Al restaurar: los paquetes generados después de la copia, cuyas marcas de enviadas (y su
    // fila del historial) se llevaron a la base restaurada.
    QStringList paquetes;
};

// Una copia volcada que espera su revisión para tomar nombre.
struct Pendiente {
    Motivo motivo = Motivo::Pedido;
    QDateTime momento;
    QString temporal;
    qint64 contador = -1;
};

// Lo que dice la revisión de una copia: vacío el error si sirve, y los totales de la copia.
struct Revision {
    QString error;
    qint64 lotes = -1;
    qint64 parcelas = -1;
    qint64 cargadas = -1;
    qint64 enviadas = -1;
};

// La copia previa a una operación: se vuelca antes de empezar y se revisa aparte mientras la
// operación corre; al terminar toma su nombre y rota las viejas, o se borra si no pasó la
// revisión. Mientras tanto no se lista. Quien la pidió muestra TomarAvisos() al recibirla y lo
// que devuelve Cerrar() al terminar la operación; el destructor termina en silencio lo que una
// excepción dejó a medias.
class Previa {
  public:
    Previa() = default;
    Previa(Previa&& otra) noexcept;
    Previa& operator=(Previa&&) = delete;
    ~Previa();

    // false: no hubo copia y el usuario no quiso seguir sin ella; la operación no se hace.
    explicit operator bool() const { return seguir_; }
    // Espera la revisión y deja la copia listada o borrada; devuelve cómo terminó.
    Resultado Terminar();
    // Lo que hay que decirle al usuario hasta ahora (poco espacio para la próxima copia; la
    // operación que se hizo sin copia), en orden; quedan vacíos.
    Avisos TomarAvisos();
    // Terminar sin lanzar, como al destruirse, y lo que quede por avisar.
    Avisos Cerrar();

  private:
    friend class Respaldos;
    Sesion* sesion_ = nullptr;
    bool seguir_ = true;
    Avisos avisos_;
    Pendiente pendiente_;
    std::future<Revision> revision_;
};

class Respaldos {
  public:
    explicit Respaldos(Sesion& sesion);

    // Las copias que se guardan: las 10 últimas de operaciones, la última de cada uno de los 7
    // días y de cada una de las 4 semanas; la más nueva siempre.
    static constexpr int kOperaciones = 10;
    static constexpr int kDias = 7;
    static constexpr int kSemanas = 4;

    QString Carpeta() const;
    // La base se puede copiar aquí (es un archivo del puesto). La de un servidor no: sus copias
    // las hace quien lo administra, y tomar o restaurar una lo dice.
    bool SeCopia() const;
    // Copias terminadas, de la más nueva a la más vieja.
    QList<Respaldo> Listar() const;
    // Hace una copia ya, sin preguntar nada; después rota las viejas.
    Resultado Tomar(Motivo motivo);
    // Borra las copias que la rotación no guarda, salvo conservar; devuelve los nombres
    // borrados.
    QStringList Rotar(const QString& conservar = QString());
    // Copia antes de una operación que escribe; hay que guardar lo que devuelve mientras la
    // operación corre. Si no se puede, seguirSinCopia decide (con el motivo en la pregunta).
    [[nodiscard]] Previa AntesDeOperar(Motivo motivo, const Decision& seguirSinCopia);
    // La primera vez de cada día que arranca la aplicación. Devuelve lo que hay que avisar.
    Avisos AlArrancar();
    // Al cerrar, si se escribió algo desde la última copia. Devuelve lo que hay que avisar.
    Avisos AlCerrar();
    // Si el archivo cambió desde la copia más nueva (o no hay ninguna).
    bool HayCambiosSinCopia() const;

    // Revisa la copia: abre, pasa quick_check, es una base de Calix y no es de una versión más
    // nueva. Texto vacío si sirve; si no, el motivo.
    QString Revisar(const QString& archivo) const;
    // Reemplaza Calix.mdb por la copia: antes la revisa y copia la base actual; la migra como
    // al arrancar y la vuelca con la base tomada entera. Vuelve a abrir la base si estaba
    // abierta. El error queda en el resultado; la base queda como estaba si algo falla.
    // Lo enviado después de la copia no vuelve a quedar para enviar: sus marcas y su fila del
    // historial pasan a la base restaurada.
    Resultado Restaurar(const QString& archivo);
    // Los paquetes generados después de la copia (nombre y lote), para la pregunta de antes.
    QStringList PaquetesPosteriores(const QString& archivo) const;
    // Con Calix.mdb dañada: la aparta en respaldos/ (sin listarla) y pone la copia en su lugar.
    Resultado RestaurarDanada(const QString& archivo);

    // Espacio libre de la carpeta de las copias; las pruebas lo reemplazan.
    std::function<qint64(const QString&)> espacioLibre;
    // Se llama con el archivo de paso recién volcado, antes de revisarlo; para las pruebas.
    std::function<void(const QString&)> antesDeRevisar;

  private:
    friend class Previa;
    // Lo que dicen Tomar y Restaurar cuando la base no se copia aquí.
    static Resultado sinCopia();
    Resultado copiar(Motivo motivo);
    Resultado volcarCopia(Motivo motivo, Pendiente& p);
    Resultado terminarCopia(const Pendiente& p, const Revision& revision);
    Resultado prepararCopia(const QString& archivo, QString& temporal);
    void limpiarRestos();

    Sesion& sesion_;
};

// Qué pasa con los paquetes generados después de la copia que se restaura.
QString TextoPaquetesPosteriores(const QStringList& paquetes);

// Contador de cambios que el motor guarda en la cabecera del archivo; -1 si no se puede leer.
qint64 ContadorCambios(const QString& ruta);

}  // namespace respaldo
