#include "data/GeneraBase.h"

#include "data/ClaveCalle.h"
#include "services/CBaseDatos.h"

namespace {

TablaDef crearVaresta() {
    return {QStringLiteral("Varesta"),
            {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
             {QStringLiteral("numero"), TipoCampo::Entero, 0, true},
             {QStringLiteral("genero"), TipoCampo::SiNo},
             {QStringLiteral("par_fecha"), TipoCampo::FechaHora}},
            {QStringLiteral("cuit"), QStringLiteral("numero")}};
}

QList<CampoDef> camposNomenclatura() {
    return {{QStringLiteral("par_Planilla"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_Pdo"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_Pda"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_ParN"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_ParL"), TipoCampo::Texto, 4},
            {QStringLiteral("par_SubP"), TipoCampo::Texto, 6}};
}

QList<CampoDef> camposUbicacion() {
    return {{QStringLiteral("par_Circ"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_Secc"), TipoCampo::Texto, 2},
            {QStringLiteral("par_ChaN"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_ChaL"), TipoCampo::Texto, 3},
            {QStringLiteral("par_QtaN"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_QtaL"), TipoCampo::Texto, 4},
            {QStringLiteral("par_FraN"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_FraL"), TipoCampo::Texto, 4},
            {QStringLiteral("par_MzaN"), TipoCampo::EnteroLargo},
            {QStringLiteral("par_MzaL"), TipoCampo::Texto, 4}};
}

TablaDef crearImportacion() {
    TablaDef t{QStringLiteral("importacion"),
               {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
                {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true}},
               {}};
    t.campos << camposNomenclatura() << camposUbicacion();
    return t;
}

TablaDef crearParcelas() {
    TablaDef t{QStringLiteral("Parcelas"),
               {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
                {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true}},
               {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("par_Planilla"),
                QStringLiteral("par_Pdo"), QStringLiteral("par_Pda"), QStringLiteral("par_ParN")}};
    t.campos << camposNomenclatura();
    t.campos << CampoDef{QStringLiteral("par_EstBa"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("par_EstEd"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("par_EstEC"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("par_Actividad"), TipoCampo::SiNo}
             // 62 y no 61: con todas las letras del formato llenas la nomenclatura ocupa 62.
             << CampoDef{QStringLiteral("par_Nomen"), TipoCampo::Texto, 62};
    t.campos << camposUbicacion();
    t.campos << CampoDef{QStringLiteral("par_Calle"), TipoCampo::Texto, 30}
             << CampoDef{QStringLiteral("par_Nro"), TipoCampo::EnteroLargo}
             << CampoDef{QStringLiteral("par_Medio"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("par_CodLoc"), TipoCampo::EnteroLargo}
             << CampoDef{QStringLiteral("par_Localidad"), TipoCampo::Texto, 50}
             << CampoDef{QStringLiteral("par_CodPo"), TipoCampo::EnteroLargo}
             << CampoDef{QStringLiteral("par_Fecha"), TipoCampo::FechaHora}
             << CampoDef{QStringLiteral("par_NoUbicada"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("par_Cargado"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("par_Enviado"), TipoCampo::SiNo}
             << CampoDef{QStringLiteral("fechaImportacion"), TipoCampo::FechaHora}
             << CampoDef{QStringLiteral("par_FecEnvio"), TipoCampo::FechaHora};
    return t;
}

}  // namespace

const TablaDef& TablaGeneracionEnCurso() {
    // Una fila por archivo que una generación va a crear en su carpeta, escrita antes de crearlo:
    // lo que deja una corrida cortada se sabe exactamente qué es. enviado=True: el paquete ya se
    // confirmó con sus marcas y falta darle su nombre final.
    static const TablaDef tabla{QStringLiteral("GeneracionEnCurso"),
                                {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
                                 {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
                                 {QStringLiteral("proceso"), TipoCampo::Texto, 80},
                                 {QStringLiteral("carpeta"), TipoCampo::Texto, 4096},
                                 {QStringLiteral("archivo"), TipoCampo::Texto, 255},
                                 {QStringLiteral("enviado"), TipoCampo::SiNo}},
                                {}};
    return tabla;
}

const TablaDef& TablaReservaParcela() {
    static const TablaDef tabla{
        QStringLiteral("ReservaParcela"),
        {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
         {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
         {QStringLiteral("par_Planilla"), TipoCampo::EnteroLargo},
         {QStringLiteral("par_Pdo"), TipoCampo::EnteroLargo},
         {QStringLiteral("par_Pda"), TipoCampo::EnteroLargo},
         {QStringLiteral("par_ParN"), TipoCampo::EnteroLargo},
         {QStringLiteral("operador"), TipoCampo::Texto, 64},
         {QStringLiteral("equipo"), TipoCampo::Texto, 255},
         // La sesión del programa que la tiene (un operador puede tener
         // dos ventanas o dos puestos).
         {QStringLiteral("sesion"), TipoCampo::Texto, 64},
         // Hasta cuándo vale, en milisegundos UTC.
         {QStringLiteral("vence"), TipoCampo::Doble},
         // El usuario del sistema del equipo (el operador es el del servidor).
         {QStringLiteral("login"), TipoCampo::Texto, 64}},
        {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("par_Planilla"),
         QStringLiteral("par_Pdo"), QStringLiteral("par_Pda"), QStringLiteral("par_ParN")}};
    return tabla;
}

const QList<TablaDef>& EsquemaLocal() {
    static const QList<TablaDef> esquema{crearVaresta(), crearImportacion(), crearParcelas()};
    return esquema;
}

const TablaDef& TablaEsquema(const QString& nombre) {
    for (const auto& t : EsquemaLocal()) {
        if (t.nombre.compare(nombre, Qt::CaseInsensitive) == 0) {
            return t;
        }
    }
    throw ErrorBase(ErroresMotor::TablaNoEncontrada,
                    QStringLiteral("No existe la tabla '%1' en el esquema.").arg(nombre));
}

// El listado pide las parcelas pendientes de un lote en el orden de un encabezado de la grilla.
// Un índice del lote y par_Enviado seguido de las claves del orden da la lista ya ordenada sin
// leer la tabla. Son dos: el orden con que se abre la ventana (y el de la planilla) y el de
// "Cargado"; la importación los escribe en orden y casi no los paga (tampoco el tercero, de las
// planillas sin cargar). Son parciales, sólo de las pendientes: marcar enviado un millón de
// parcelas sólo las quita (3,4 s en lugar de 5 s con índices enteros; 2,9 s sin índices). Los
// demás órdenes se ordenan al pedirlos: sus índices (partido, partida, nomenclatura, ubicada)
// crecen al azar y llevarían la importación de un millón de parcelas de 12 s a 48 s.
const QList<IndiceDef>& IndicesLocales() {
    const QString pendientes = QLatin1String(kParcelasPendientes);
    static const QList<IndiceDef> indices{
        {QStringLiteral("Parcelas_Listado"),
         QStringLiteral("Parcelas"),
         {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("par_Enviado"),
          QStringLiteral("par_Planilla"), QStringLiteral("par_Pdo"), QStringLiteral("par_Pda"),
          QStringLiteral("par_ParN"), QStringLiteral("par_ParL"), QStringLiteral("par_SubP")},
         pendientes},
        {QStringLiteral("Parcelas_Cargado"),
         QStringLiteral("Parcelas"),
         {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("par_Enviado"),
          QStringLiteral("par_Cargado")},
         pendientes},
        // Las planillas con parcelas sin cargar, para el control de "Xml": con el lote cargado
        // está vacío y no se lee ninguna parcela. Las marcas de envío no lo tocan.
        {QStringLiteral("Parcelas_SinCargar"),
         QStringLiteral("Parcelas"),
         {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("par_Planilla")},
         QLatin1String(kParcelasSinCargar)},
        // Las calles ya cargadas de cada partido, por su clave sin mayúsculas ni acentos, para
        // completar la calle mientras se escribe. Sólo las filas con calle: la importación deja
        // la calle vacía y no lo paga.
        {QStringLiteral("Parcelas_Calles"),
         QStringLiteral("Parcelas"),
         {QStringLiteral("cuit"), QStringLiteral("par_Pdo"),
          ExpresionClaveCalle(QStringLiteral("par_Calle")), QStringLiteral("par_Calle")},
         QLatin1String(kCallesCargadas)}};
    return indices;
}

QString SentenciaCrearIndice(const IndiceDef& indice, const Motor& motor) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
               .arg(indice.nombre, indice.tabla,
                    motor.CamposIndice(indice.campos, QStringLiteral("rowid"))
                        .join(QStringLiteral(", "))) +
           (indice.condicion.isEmpty() ? QString() : QStringLiteral(" WHERE ") + indice.condicion);
}

QString DefinicionColumna(const CampoDef& campo, bool conDefecto, bool enClave,
                          const Motor& motor) {
    const QString& n = campo.nombre;
    QString sql = n + QLatin1Char(' ');
    // Los nombres de restricción (rango_, largo_, sino_, fecha_) dicen qué error del motor dar.
    switch (campo.tipo) {
        case TipoCampo::Doble:
            sql += motor.TipoReal();
            break;
        case TipoCampo::Entero:
            sql +=
                motor.TipoEntero() +
                QStringLiteral(" CONSTRAINT rango_%1 CHECK (%1 BETWEEN -32768 AND 32767)").arg(n);
            break;
        case TipoCampo::EnteroLargo:
            sql += motor.TipoEntero() + QStringLiteral(
                                            " CONSTRAINT rango_%1 CHECK (%1 BETWEEN -2147483648 "
                                            "AND 2147483647)")
                                            .arg(n);
            break;
        case TipoCampo::SiNo:
            // Un Sí/No del motor nunca es nulo: la fila que no lo nombra, y la que ya estaba
            // cuando la migración agrega la columna, valen Falso.
            return sql + motor.TipoSiNo() +
                   QStringLiteral(" NOT NULL DEFAULT 0 CONSTRAINT sino_%1 CHECK (%1 IN (0, 1))")
                       .arg(n);
        case TipoCampo::FechaHora:
            sql += motor.TipoTexto() +
                   QStringLiteral(" CONSTRAINT fecha_%1 CHECK (%2)").arg(n, motor.ReglaFecha(n));
            break;
        case TipoCampo::Texto:
            sql +=
                motor.TipoTexto() + QStringLiteral(" CONSTRAINT largo_%1 CHECK (length(%1) <= %2)")
                                        .arg(n)
                                        .arg(campo.largo);
            break;
    }
    const bool numerico = campo.tipo == TipoCampo::Doble || campo.tipo == TipoCampo::Entero ||
                          campo.tipo == TipoCampo::EnteroLargo;
    if (conDefecto && numerico) {
        sql += QStringLiteral(" DEFAULT 0");
    }
    if (campo.requerido || enClave) {
        sql += QStringLiteral(" NOT NULL");
    }
    return sql;
}

QString SentenciaCrearTabla(const TablaDef& tabla, const Motor& motor) {
    QStringList partes;
    for (const auto& c : tabla.campos) {
        partes << DefinicionColumna(c, true, tabla.clave.contains(c.nombre), motor);
    }
    const QString identidad = motor.ColumnaIdentidad(tabla.nombre);
    if (!identidad.isEmpty()) {
        partes << identidad;
    }
    if (!tabla.clave.isEmpty()) {
        partes << QStringLiteral("CONSTRAINT %1 PRIMARY KEY (%2)")
                      .arg(motor.NombreClave(tabla.nombre), tabla.clave.join(QStringLiteral(", ")));
    }
    return motor.CrearTabla(false) + tabla.nombre + QStringLiteral(" (\n  ") +
           partes.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)") + motor.FinTabla();
}

QStringList ColumnasTardias() {
    return {QStringLiteral("par_CodLoc"), QStringLiteral("par_Enviado"),
            QStringLiteral("par_FecEnvio")};
}
